// `FileDialogAnswer` (TovraTest 1.0): answers the open file dialog as a user would, whichever form
// QtQuick.Dialogs chose: the widget dialog (with a QApplication) through its own name line, the
// QML one through the selection it keeps.
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml>

class FileDialogAnswer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Chooses url (a file URL text) in the open dialog and accepts it; dialog is the QML
    // FileDialog, answered itself when no widget dialog is open.
    Q_INVOKABLE bool choose(QObject *dialog, const QString &url)
    {
        const QUrl chosen(url);
        if (QFileDialog *widget = openWidgetDialog()) {
            widget->setDirectoryUrl(chosen.adjusted(QUrl::RemoveFilename));
            widget->selectFile(chosen.fileName());
            // The name line is what the dialog reads on accepting; it may hold the focus, when
            // selectFile leaves it alone.
            if (auto *edit = widget->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(chosen.fileName());
            static_cast<QDialog *>(widget)->accept();
            return !widget->isVisible();
        }
        if (!dialog || dialog->metaObject()->indexOfMethod("addSelection(QUrl)") < 0)
            return false;
        QMetaObject::invokeMethod(dialog, "clearSelection");
        QMetaObject::invokeMethod(dialog, "addSelection", Q_ARG(QUrl, chosen));
        return QMetaObject::invokeMethod(dialog, "accept");
    }

    Q_INVOKABLE bool cancel(QObject *dialog)
    {
        if (QFileDialog *widget = openWidgetDialog()) {
            widget->reject();
            return true;
        }
        return dialog && QMetaObject::invokeMethod(dialog, "reject");
    }

    // Whether a dialog is open for the user: the widget, or the QML dialog's own flag.
    Q_INVOKABLE bool isOpen(QObject *dialog) const
    {
        if (openWidgetDialog())
            return true;
        return dialog && dialog->property("visible").toBool();
    }

private:
    static QFileDialog *openWidgetDialog()
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

static void registerFileDialogAnswer()
{
    qmlRegisterType<FileDialogAnswer>("TovraTest", 1, 0, "FileDialogAnswer");
}
Q_COREAPP_STARTUP_FUNCTION(registerFileDialogAnswer)

#include "FileDialogAnswer.moc"
