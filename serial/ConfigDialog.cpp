/*
 * Builds the window where a COM name is tied to a device path and the line parameters are picked.
 * The text of eDevicePath is the one place the chosen path lives: a new name, a clicked row and
 * typing all end there, each change of it reruns CheckTypedPath, and OK hands it to Assign. The
 * line parameters take a separate route, in through SetSettings and out through Settings, with
 * FSettings filling in for whatever the boxes cannot answer. The device list may be rebuilt while
 * the window is open, and SetDevices carries the path and the selected row across.
 */
#include "serial/ConfigDialog.h"

#include "protocol/Cp1251.h"
#include "serial/DeviceWatch.h"
#include "serial/PortAssignment.h"
#include "serial/PortFailureText.h"
#include "serial/Ucomm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// Above this no serial line of this world runs.
constexpr int HighestSpeed = 4'000'000;

// The parent owns the box, so nobody deletes it by hand. The name serves lookups with findChild.
QComboBox *MakeBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Matches the data of the items, not their labels; the data is stored as int, so callers cast
// enums first. A value that no item carries leaves the current choice alone.
void SelectData(QComboBox *box, int value)
{
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// For text in the system's local encoding, such as device paths; ChosenDevice converts back the
// same way. CP1251 reasons go through ReasonShown instead.
QString Text(const std::string &text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString AccessText(TPortAccess access)
{
    // There is no default label, so a compiler that checks enum switches can point out an
    // enumerator added later. The empty return below serves only values outside the enum.
    switch (access) {
    case TPortAccess::MayOpen: return QStringLiteral(u"да");
    case TPortAccess::NoPermission: return QStringLiteral(u"нет прав (группа dialout)");
    case TPortAccess::Missing: return QStringLiteral(u"нет устройства");
    }
    return {};
}

// The kind of a listed device in the window's words.
QString KindShown(TPortKind kind)
{
    switch (kind) {
    case TPortKind::Uart: return QStringLiteral("UART");
    case TPortKind::UsbSerial: return QStringLiteral(u"USB-адаптер");
    case TPortKind::UsbModem: return QStringLiteral(u"USB-модем");
    case TPortKind::ById: return QStringLiteral(u"ссылка by-id");
    }
    return {};
}

// Room for the longest status (a by-id path and the permission hint), so
// that the fields below it stay where they are whatever it says.
constexpr int StatusLines = 4;
constexpr int NoteLines = 1;

// The height is fixed from the font at the time of the call: with a line spacing of 17, four lines
// give 17 * 4 + 2 = 70 pixels. Text that needs more lines is cut off rather than pushing the
// layout down.
void ReserveLines(QLabel *label, int lines)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFixedHeight(label->fontMetrics().lineSpacing() * lines + 2);
}

// The path a row assigns: its by-id link, which outlives a renumbering.
QString RowPath(const TListedPort &port)
{
    return Text(port.ById.empty() ? port.Path : port.ById);
}

// Reads back what SelectData matches on. The data is invalid when no item is current, and then the
// caller's fallback stands.
template <typename T>
T SelectedData(const QComboBox *box, T fallback)
{
    const QVariant data = box->currentData();
    return data.isValid() ? static_cast<T>(data.toInt()) : fallback;
}

}  // namespace

// A name that does not resolve gives an empty text. Otherwise the path comes with a note of where
// it was found; a default path has no note.
QString ComDeviceShown(const std::string &name)
{
    const auto device = ResolveComName(name);
    if (!device)
        return {};
    const QString path = Text(device->Path);
    switch (device->Source) {
    case TComSource::Environment: return path + QStringLiteral(" (KORVANA_") + Text(name) + QLatin1Char(')');
    case TComSource::Assignment: return path + QStringLiteral(u" (назначен)");
    // Here the reason takes the place of the path, because the assignment could not be read.
    case TComSource::Unreadable: return ReasonShown(AssignmentErrorCp1251(device->Error));
    case TComSource::Default: break;
    }
    return path;
}

QString ReasonShown(const std::string &reasonCp1251)
{
    return QString::fromStdString(Cp1251ToUtf8(reasonCp1251));
}

// Widgets are created before any connection that uses them, since the slots write to the labels,
// the path field and the tree.
TConfigDialog::TConfigDialog(const QString &portName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfigDialog"));
    setWindowTitle(QStringLiteral(u"Параметры порта ") + portName);

    cbComName = MakeBox(this, "cbComName");
    // The first item added moves the index from -1 to 0 and emits currentIndexChanged. That signal
    // is connected only further down; otherwise ShowChosenPort would run before lPortDevice and
    // eDevicePath exist.
    for (int port = cpCOM1; port <= cpCOM4; ++port)
        cbComName->addItem(QString::fromStdString(TnrComm::PortName(static_cast<TComPort>(port))));
    lPortDevice = new QLabel(this);
    lPortDevice->setObjectName(QStringLiteral("lPortDevice"));
    ReserveLines(lPortDevice, StatusLines);
    lPortDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lvDevices = new QTreeWidget(this);
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    lvDevices->setRootIsDecorated(false);
    lvDevices->setHeaderLabels({QStringLiteral("/dev/serial/by-id"), QStringLiteral(u"Устройство"),
                                QStringLiteral(u"Тип"), QStringLiteral(u"Драйвер"),
                                QStringLiteral(u"Доступ")});
    lvDevices->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvDevices->setMinimumWidth(560);
    eDevicePath = new QLineEdit(this);
    eDevicePath->setObjectName(QStringLiteral("eDevicePath"));
    eDevicePath->setPlaceholderText(QStringLiteral(u"по умолчанию"));
    eDevicePath->setClearButtonEnabled(true);
    lDevicePathNote = new QLabel(this);
    lDevicePathNote->setObjectName(QStringLiteral("lDevicePathNote"));
    ReserveLines(lDevicePathNote, NoteLines);
    connect(eDevicePath, &QLineEdit::textChanged, this, [this] { CheckTypedPath(); });
    connect(cbComName, &QComboBox::currentIndexChanged, this, [this] { ShowChosenPort(); });
    connect(lvDevices, &QTreeWidget::itemSelectionChanged, this, [this] { DeviceChosen(); });

    cbBaudRate = MakeBox(this, "cbBaudRate");
    // Editable, so a speed outside the table can be typed. The validator keeps letters out, but an
    // emptied field is still possible; Settings deals with that.
    cbBaudRate->setEditable(true);
    cbBaudRate->setValidator(new QIntValidator(1, HighestSpeed, cbBaudRate));
    // A sorted copy, because BaudRateTable must keep the order of TBaudRate: its last entries
    // 28800, 10400 and 11520 move to their places, the latter two between 9600 and 14400. The
    // items carry no data; the speed is read from the text.
    std::vector<std::uint32_t> speeds(BaudRateTable.begin(), BaudRateTable.end());
    std::sort(speeds.begin(), speeds.end());
    for (const std::uint32_t speed : speeds)
        cbBaudRate->addItem(QString::number(speed));

    cbDataBits = MakeBox(this, "cbDataBits");
    for (int bits = 5; bits <= 8; ++bits)
        cbDataBits->addItem(QString::number(bits), bits);

    cbParity = MakeBox(this, "cbParity");
    // The enum value travels as item data, so the order and wording of the entries can change
    // without touching SetSettings or Settings.
    cbParity->addItem(QStringLiteral(u"Чет"), static_cast<int>(TParity::Even));
    cbParity->addItem(QStringLiteral(u"Нечет"), static_cast<int>(TParity::Odd));
    cbParity->addItem(QStringLiteral(u"Нет"), static_cast<int>(TParity::None));
    cbParity->addItem(QStringLiteral(u"Маркер"), static_cast<int>(TParity::Mark));
    cbParity->addItem(QStringLiteral(u"Пробел"), static_cast<int>(TParity::Space));

    cbStopBits = MakeBox(this, "cbStopBits");
    cbStopBits->addItem(QStringLiteral("1"), static_cast<int>(TStopBits::One));
    cbStopBits->addItem(QStringLiteral("2"), static_cast<int>(TStopBits::Two));

    cbFlowControl = MakeBox(this, "cbFlowControl");
    cbFlowControl->addItem(QStringLiteral("Xon / Xoff"), static_cast<int>(TFlowControl::XonXoff));
    cbFlowControl->addItem(QStringLiteral(u"Аппаратное"), static_cast<int>(TFlowControl::Hardware));
    cbFlowControl->addItem(QStringLiteral(u"Нет"), static_cast<int>(TFlowControl::None));

    bbButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bbButtons->setObjectName(QStringLiteral("bbButtons"));
    bbButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("bbOK"));
    bbButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("bbCancel"));
    // OK goes to AcceptChoice, not straight to accept, because a failed assignment has to keep the
    // window open.
    connect(bbButtons, &QDialogButtonBox::accepted, this, [this] { AcceptChoice(); });
    connect(bbButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *port = new QFormLayout;
    port->addRow(QStringLiteral(u"Порт:"), cbComName);
    port->addRow(QString(), lPortDevice);
    port->addRow(QStringLiteral(u"Устройство:"), eDevicePath);
    port->addRow(QString(), lDevicePathNote);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral(u"Бит в секунду:"), cbBaudRate);
    fields->addRow(QStringLiteral(u"Биты данных:"), cbDataBits);
    fields->addRow(QStringLiteral(u"Четность:"), cbParity);
    fields->addRow(QStringLiteral(u"Стоповые биты:"), cbStopBits);
    fields->addRow(QStringLiteral(u"Управление потоком:"), cbFlowControl);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(port);
    layout->addWidget(lvDevices);
    layout->addLayout(fields);
    layout->addWidget(bbButtons);
}

// The whole record is kept, so fields without a box here come back unchanged from Settings. The
// speed box is editable and therefore also shows a speed that is not in its list.
void TConfigDialog::SetSettings(const TLineSettings &settings)
{
    FSettings = settings;
    cbBaudRate->setCurrentText(QString::number(settings.BaudRate));
    SelectData(cbDataBits, settings.ByteSize);
    SelectData(cbParity, static_cast<int>(settings.Parity));
    SelectData(cbStopBits, static_cast<int>(settings.StopBits));
    SelectData(cbFlowControl, static_cast<int>(settings.FlowControl));
}

TLineSettings TConfigDialog::Settings() const
{
    TLineSettings settings = FSettings;
    bool ok = false;
    const uint speed = cbBaudRate->currentText().toUInt(&ok);
    // An empty field fails the conversion and a typed 0 fails the second test; both leave the
    // speed given to SetSettings.
    if (ok && speed > 0)
        settings.BaudRate = speed;
    settings.ByteSize = SelectedData<std::uint8_t>(cbDataBits, settings.ByteSize);
    settings.Parity = SelectedData<TParity>(cbParity, settings.Parity);
    settings.StopBits = SelectedData<TStopBits>(cbStopBits, settings.StopBits);
    settings.FlowControl = SelectedData<TFlowControl>(cbFlowControl, settings.FlowControl);
    return settings;
}

void TConfigDialog::SetCurrentPort(const std::string &name, const std::string &failureReason)
{
    // Both fields are set before the box is touched, because ShowChosenPort reads them, possibly
    // from within setCurrentIndex.
    FCurrentName = name;
    FCurrentReason = failureReason;
    const int index = cbComName->findText(QString::fromStdString(name));
    // Setting the index it already has emits no signal, so that case calls ShowChosenPort
    // directly, as does a name the box does not list.
    if (index >= 0 && index != cbComName->currentIndex())
        cbComName->setCurrentIndex(index);  // shows it
    else
        ShowChosenPort();
}

// What the chosen name opens, said as the menu says it, and the device it is
// assigned to ready for a change.
void TConfigDialog::ShowChosenPort()
{
    const std::string name = ChosenName();
    setWindowTitle(QStringLiteral(u"Параметры порта ") + cbComName->currentText());
    QString text = cbComName->currentText() + QStringLiteral(u" → ") + ComDeviceShown(name);
    // Only the port named in SetCurrentPort has a known state; an empty reason means it is open.
    // Other names show just their device.
    if (name == FCurrentName)
        text += FCurrentReason.empty() ? QStringLiteral(u": открыт")
                                       : QStringLiteral(u": не открывается: ") + ReasonShown(FCurrentReason);
    lPortDevice->setText(text);
    const auto assignments = ReadPortAssignments();
    const auto assigned = assignments.find(name);
    // Replaces whatever was typed for the previous name; a name without an assignment empties the
    // field.
    eDevicePath->setText(assigned != assignments.end() ? Text(assigned->second) : QString());
    // The selected row belonged to the previous name. The signal this causes finds no selection,
    // so DeviceChosen leaves the path just set alone.
    lvDevices->clearSelection();
}

// Only the pointer is kept, so the tree must outlive its use here. Null selects the system's tree.
void TConfigDialog::SetDeviceTree(const TDeviceTree *tree)
{
    FTree = tree;
    CheckTypedPath();
}

// Said before OK, and OK still saves it: the device may come later.
void TConfigDialog::CheckTypedPath()
{
    const TDeviceTree &tree = FTree ? *FTree : SystemDeviceTree();
    const std::string path = ChosenDevice();
    const TPortError problem = TypedDeviceProblem(tree, path, FDevices);
    lDevicePathNote->setText(problem == TPortError::None
                                 ? QString()
                                 : ReasonShown(PortFailureReasonCp1251({problem, 0}, path, tree)));
}

void TConfigDialog::SetDevices(const std::vector<TListedPort> &devices)
{
    // Stored first, since CheckTypedPath judges the path against this list.
    FDevices = devices;
    const QString kept = eDevicePath->text();
    lvDevices->clear();
    for (const TListedPort &port : devices) {
        // A by-id link is shown in its device's row.
        if (port.Kind == TPortKind::ById)
            continue;
        QString driver = Text(port.Driver);
        // A negative value means there is no timer to show; 0 is shown like any other number.
        if (port.LatencyTimerMs >= 0)
            driver += QStringLiteral(u", таймер %1 мс").arg(port.LatencyTimerMs);
        auto *row = new QTreeWidgetItem(lvDevices, {Text(port.ById), Text(port.Path), KindShown(port.Kind),
                                                    driver, AccessText(port.Access)});
        // Column 0 may be blank for a device without a by-id link, so the path to assign is stored
        // beside it. DeviceChosen and the loop below read this, not the visible text.
        row->setData(0, Qt::UserRole, RowPath(port));
        if (port.Access == TPortAccess::NoPermission)
            row->setToolTip(4,
                            ReasonShown(PortFailureReasonCp1251({TPortError::AccessDenied, EACCES}, port.Path,
                                                                FTree ? *FTree : SystemDeviceTree())));
    }
    // A re-plug keeps the path typed or chosen; its row is chosen again if it is back.
    for (int i = 0; i < lvDevices->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lvDevices->topLevelItem(i);
        // The second test finds a plain path: a typed /dev/ttyUSB0 selects its row even though
        // that row would assign the by-id link. Without the blocker, DeviceChosen would write that
        // link over the typed path.
        if (row->data(0, Qt::UserRole).toString() == kept || row->text(1) == kept) {
            const QSignalBlocker blocker(lvDevices);
            row->setSelected(true);
        }
    }
    // Setting an unchanged text emits no textChanged, hence the direct call of the check after it.
    eDevicePath->setText(kept);
    CheckTypedPath();  // a device that came or went changes what the path is
}

// Fills the list at once and again at each change; without a watch it stays as first filled. The
// connection holds its own copy of list and ends with the dialog, so whatever list refers to must
// live as long.
void TConfigDialog::FollowDevices(TDeviceWatch *watch, std::function<std::vector<TListedPort>()> list)
{
    SetDevices(list());
    if (watch)
        connect(watch, &TDeviceWatch::DevicesChanged, this, [this, list] { SetDevices(list()); });
}

void TConfigDialog::DeviceChosen()
{
    // Clearing the selection also lands here and must not wipe a typed path.
    const QList<QTreeWidgetItem *> chosen = lvDevices->selectedItems();
    if (!chosen.isEmpty())
        eDevicePath->setText(chosen.front()->data(0, Qt::UserRole).toString());
}

std::string TConfigDialog::ChosenName() const
{
    return cbComName->currentText().toStdString();
}

// Blanks around a pasted path are dropped. An empty result means no device was named, and it is
// still passed on.
std::string TConfigDialog::ChosenDevice() const
{
    const QByteArray path = eDevicePath->text().trimmed().toLocal8Bit();
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

void TConfigDialog::AcceptChoice()
{
    // The assignment is made before the window closes. On an error its text replaces the port
    // status and the input stays for another try; without an Assign handler the window simply
    // closes. The line parameters are not applied here but stay readable through Settings.
    if (Assign) {
        const std::string error = Assign(ChosenName(), ChosenDevice());
        if (!error.empty()) {
            lPortDevice->setText(Text(error));
            return;
        }
    }
    accept();
}
