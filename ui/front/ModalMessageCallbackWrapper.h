#pragma once

#include <QMetaType>
#include <QObject>

#include <functional>

// Carries a native callback into QML for one message box: the scene calls msgBoxCallback with the
// pressed button's index, once. Runs the callback (when set) and deletes itself later.
class ModalMessageCallbackWrapper : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(int)>;

    explicit ModalMessageCallbackWrapper(Callback callback);
    ~ModalMessageCallbackWrapper() override;

    bool answered() const { return m_answered; }

public slots:
    void msgBoxCallback(int buttonIndex);

private:
    Callback m_callback;
    bool m_answered = false;
};

Q_DECLARE_METATYPE(ModalMessageCallbackWrapper *)
