#pragma once

#include <QObject>
#include <QString>

// The screens' check of a file id from a message before it names a picture or a file: the same
// strict form the storage client accepts (letters, digits and "-", bounded length). Registered
// for QML as the singleton FileIdForm of module com.tovra.files 1.0. Lives on the GUI thread.
class FileIdForm : public QObject
{
    Q_OBJECT
public:
    explicit FileIdForm(QObject *parent = nullptr);

    Q_INVOKABLE bool isStrict(const QString &id) const;

    // Registers the singleton; called by the front-end controller and the QML test runner.
    static void registerQmlType();
};
