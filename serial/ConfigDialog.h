#pragma once
// The line-settings dialog of the CONFIG button: speed, data bits, parity,
// stop bits and flow control of the open port. It edits a TLineSettings and
// does not touch the port; TnrComm::ShowConfigDialog reads and applies.

#include "serial/SerialPort.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;

class TConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConfigDialog(const QString &portName, QWidget *parent = nullptr);

    // Shows settings; a speed outside the list is shown as typed text.
    void SetSettings(const TLineSettings &settings);
    // What the controls hold; a speed text that is no positive number keeps
    // the speed given to SetSettings.
    TLineSettings Settings() const;

    QComboBox *cbBaudRate = nullptr;
    QComboBox *cbDataBits = nullptr;
    QComboBox *cbParity = nullptr;
    QComboBox *cbStopBits = nullptr;
    QComboBox *cbFlowControl = nullptr;
    QDialogButtonBox *bbButtons = nullptr;  // its buttons are bbOK and bbCancel

private:
    TLineSettings FSettings;
};
