/*
 * Defines the logging category that the transfer code writes to.
 */
#include "transfer/TovraTransferLog.h"

Q_LOGGING_CATEGORY(lcTransfer, "tovra.transfer")
