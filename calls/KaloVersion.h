#pragma once

#include <QString>

// The conferencing layer's version text, for the start-up log.
QString kaloVersionText();
