/*
 * Defines the constructor and destructor of the abstract service base.
 */
#include "core/transport/TovraServiceBase.h"

TovraServiceBase::TovraServiceBase(QObject *parent)
    : QObject(parent)
{ }

TovraServiceBase::~TovraServiceBase() = default;
