/*
 * Gives the sign-in mode enumeration a constructible QML item, without behaviour.
 */
#include "ui/front/TovraLoginMode.h"

TovraLoginMode::TovraLoginMode(QQuickItem *parent)
    : QQuickItem(parent)
{ }

TovraLoginMode::~TovraLoginMode() = default;
