#include "serial/ConfigDialog.h"

#include "serial/Ucomm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Above this no serial line of this world runs.
constexpr int HighestSpeed = 4'000'000;

QComboBox *MakeBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

void SelectData(QComboBox *box, int value)
{
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}

template <typename T>
T SelectedData(const QComboBox *box, T fallback)
{
    const QVariant data = box->currentData();
    return data.isValid() ? static_cast<T>(data.toInt()) : fallback;
}

}  // namespace

TConfigDialog::TConfigDialog(const QString &portName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfigDialog"));
    setWindowTitle(QStringLiteral(u"Параметры порта ") + portName);

    cbBaudRate = MakeBox(this, "cbBaudRate");
    cbBaudRate->setEditable(true);
    cbBaudRate->setValidator(new QIntValidator(1, HighestSpeed, cbBaudRate));
    std::vector<std::uint32_t> speeds(BaudRateTable.begin(), BaudRateTable.end());
    std::sort(speeds.begin(), speeds.end());
    for (const std::uint32_t speed : speeds)
        cbBaudRate->addItem(QString::number(speed));

    cbDataBits = MakeBox(this, "cbDataBits");
    for (int bits = 5; bits <= 8; ++bits)
        cbDataBits->addItem(QString::number(bits), bits);

    cbParity = MakeBox(this, "cbParity");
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
    connect(bbButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bbButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral(u"Бит в секунду:"), cbBaudRate);
    fields->addRow(QStringLiteral(u"Биты данных:"), cbDataBits);
    fields->addRow(QStringLiteral(u"Четность:"), cbParity);
    fields->addRow(QStringLiteral(u"Стоповые биты:"), cbStopBits);
    fields->addRow(QStringLiteral(u"Управление потоком:"), cbFlowControl);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(bbButtons);
}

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
    if (ok && speed > 0)
        settings.BaudRate = speed;
    settings.ByteSize = SelectedData<std::uint8_t>(cbDataBits, settings.ByteSize);
    settings.Parity = SelectedData<TParity>(cbParity, settings.Parity);
    settings.StopBits = SelectedData<TStopBits>(cbStopBits, settings.StopBits);
    settings.FlowControl = SelectedData<TFlowControl>(cbFlowControl, settings.FlowControl);
    return settings;
}
