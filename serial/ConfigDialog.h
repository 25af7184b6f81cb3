#pragma once
// The dialog of the CONFIG button: the device behind each COM name, and the
// line settings (speed, data bits, parity, stop bits, flow control) of the
// open port. It edits a TLineSettings and the device to assign and touches
// neither the port nor the assignments: the terminal applies what it returns.

#include "serial/SerialDevices.h"
#include "serial/SerialPort.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class TDeviceWatch;

class TConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConfigDialog(const QString &portName, QWidget *parent = nullptr);

    // Shows settings; a speed outside the list is shown as typed text.
    void SetSettings(const TLineSettings &settings);
    // What the controls hold; a speed text that is no positive number keeps
    // the speed given to SetSettings.
    TLineSettings Settings() const;

    // The COM name shown first (the port in use), and what its last open
    // said: empty when it is open, else the reason in words.
    void SetCurrentPort(const std::string &name, const std::string &failureReason);
    // The devices present, as the listing has them; the list follows them
    // from now on while watch reports devices coming and going.
    void SetDevices(const std::vector<TListedPort> &devices);
    void FollowDevices(TDeviceWatch *watch, std::function<std::vector<TListedPort>()> list);

    // The COM name chosen, and the device to assign to it: a row's by-id
    // link where it has one, else its node, or a path typed in; empty for
    // the default (/dev/ttyS(n-1)).
    std::string ChosenName() const;
    std::string ChosenDevice() const;

    // Called at OK with the name and device chosen; an error text keeps the
    // dialog open and shows it. Without it, OK only accepts.
    std::function<std::string(const std::string &name, const std::string &device)> Assign;

    QComboBox *cbComName = nullptr;
    QLabel *lPortDevice = nullptr;  // the device behind the chosen name, and why it is not open
    QTreeWidget *lvDevices = nullptr;
    QLineEdit *eDevicePath = nullptr;
    QComboBox *cbBaudRate = nullptr;
    QComboBox *cbDataBits = nullptr;
    QComboBox *cbParity = nullptr;
    QComboBox *cbStopBits = nullptr;
    QComboBox *cbFlowControl = nullptr;
    QDialogButtonBox *bbButtons = nullptr;  // its buttons are bbOK and bbCancel

private:
    void ShowChosenPort();
    void DeviceChosen();
    void AcceptChoice();

    TLineSettings FSettings;
    std::string FCurrentName;
    std::string FCurrentReason;
};
