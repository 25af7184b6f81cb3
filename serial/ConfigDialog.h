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
class TDeviceTree;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class TDeviceWatch;

// The device behind a COM name in the window's words: the path, and where it
// comes from when not the default, e.g. "/dev/serial/by-id/usb-FTDI_…-port0
// (назначен)", "/tmp/sim (KORVANA_COM1)", "/dev/ttyS1", or "нет устройства: "
// and the error of the file that keeps the assignments.
QString ComDeviceShown(const std::string &name);

// A reason in Windows-1251 bytes (PortFailureReasonCp1251) as the window shows it.
QString ReasonShown(const std::string &reasonCp1251);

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
    // said: empty when it is open, else the reason (Windows-1251 bytes).
    void SetCurrentPort(const std::string &name, const std::string &failureReason);
    // The devices present, as the listing has them; the list follows them
    // from now on while watch reports devices coming and going.
    void SetDevices(const std::vector<TListedPort> &devices);
    void FollowDevices(TDeviceWatch *watch, std::function<std::vector<TListedPort>()> list);
    // Where a typed path is looked up (the system's unless a test's); it
    // must outlive the dialog.
    void SetDeviceTree(const TDeviceTree *tree);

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
    QLabel *lDevicePathNote = nullptr;  // a typed path that is missing or no serial line, said so
    QComboBox *cbBaudRate = nullptr;
    QComboBox *cbDataBits = nullptr;
    QComboBox *cbParity = nullptr;
    QComboBox *cbStopBits = nullptr;
    QComboBox *cbFlowControl = nullptr;
    QDialogButtonBox *bbButtons = nullptr;  // its buttons are bbOK and bbCancel

private:
    void ShowChosenPort();
    void CheckTypedPath();
    void DeviceChosen();
    void AcceptChoice();

    TLineSettings FSettings;
    const TDeviceTree *FTree = nullptr;
    std::vector<TListedPort> FDevices;
    std::string FCurrentName;
    std::string FCurrentReason;
};
