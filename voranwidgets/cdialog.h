#pragma once

#include <QDialog>
#include <QPointer>

class QSettings;

// A dialog that keeps its geometry and its own stored properties in the settings store,
// in a group named after its object name.
class CDialog : public QDialog
{
    Q_OBJECT

public:
    enum SaveOption {
        SaveNothing = 0,
        SaveGeometry = 1,
        SaveProperties = 2,
        RestoreOnReject = 4,
        SaveOnReject = 8,
        SaveAll = SaveGeometry | SaveProperties
    };
    Q_DECLARE_FLAGS(SaveOptions, SaveOption)
    Q_FLAG(SaveOptions)

    explicit CDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CDialog() override;

    SaveOptions saveOptions() const { return m_saveOptions; }
    void setSaveOptions(SaveOptions options);

    // A store of the dialog's own instead of the application's shared one.
    void setSettings(QSettings *settings);
    QSettings *settings() const;

    void loadGeometry();
    void storeGeometry();
    void loadProperties();

    void done(int result) override;

public slots:
    void done();

protected slots:
    void saveOnNotify();

private:
    SaveOptions m_saveOptions = SaveNothing;
    QPointer<QSettings> m_settings;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CDialog::SaveOptions)
