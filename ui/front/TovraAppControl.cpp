/*
 * Defines the interface's constructor, which hands the parent to QMainWindow, and destructor.
 */
#include "ui/front/TovraAppControl.h"

TovraAppControl::TovraAppControl(QWidget *parent)
    : QMainWindow(parent)
{ }

TovraAppControl::~TovraAppControl() = default;
