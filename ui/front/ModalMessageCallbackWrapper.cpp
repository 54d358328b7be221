#include "ui/front/ModalMessageCallbackWrapper.h"

ModalMessageCallbackWrapper::ModalMessageCallbackWrapper(Callback callback)
    : QObject(nullptr)
    , m_callback(std::move(callback))
{ }

ModalMessageCallbackWrapper::~ModalMessageCallbackWrapper() = default;

void ModalMessageCallbackWrapper::msgBoxCallback(int buttonIndex)
{
    // A scene that calls twice must not run the callback twice.
    if (m_answered)
        return;
    m_answered = true;
    if (m_callback)
        m_callback(buttonIndex);
    deleteLater();
}
