#pragma once
// The buffer dump window: 16 rows of 16 bytes of the first 16 KiB of a byte
// buffer, with paging and saving a range to a file.

#include <QDialog>

#include <cstdint>

class QAction;
class QButtonGroup;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFormDUMP : public QDialog {
    Q_OBJECT
public:
    explicit TFormDUMP(QWidget *parent = nullptr);

    // Read at indexes 0x0000..0x3FFF. While it is null the window shows
    // only the addresses and cannot save.
    const std::uint8_t *DumpBuffer = nullptr;
    QWidget *PlaceBeside = nullptr;  // the main window; set at start-up

    void eBaseAddressDblClick();
    void rbds_16Click(int tag);
    void bbDecBaseAddressClick();
    void bbIncBaseAddressClick();
    void pCalcClick();
    void bbWriteToFileClick();

    std::uint16_t BaseAddress() const { return FBaseAddress; }
    std::uint16_t PageStep() const { return FPageStep; }
    std::uint16_t StartAddr() const { return FStartAddr; }
    std::uint16_t EndAddr() const { return FEndAddr; }
    std::uint16_t ByteCount() const { return FByteCount; }

    // Controls, named as in the form; object names match.
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel3 = nullptr;
    QFrame *Panel6 = nullptr;
    QPlainTextEdit *mAddress = nullptr;
    QPlainTextEdit *mDumpHEX = nullptr;
    QPlainTextEdit *mDumpASCII = nullptr;
    QLineEdit *eBaseAddress = nullptr;
    QPushButton *bbDecBaseAddress = nullptr;
    QPushButton *bbIncBaseAddress = nullptr;
    QRadioButton *rbds_16 = nullptr;
    QRadioButton *rbds_256 = nullptr;
    QRadioButton *rbds_512 = nullptr;
    QRadioButton *rbds_1024 = nullptr;
    QPushButton *bbWriteToFile = nullptr;
    QLineEdit *e_sAddr = nullptr;
    QLineEdit *e_eAddr = nullptr;
    QLineEdit *e_MaxBytes = nullptr;
    QMenu *pmCalc = nullptr;
    QAction *pCalc = nullptr;
    // Non-native, so that it can be driven without a desktop; exists only
    // while a save shows it.
    QFileDialog *SaveDialog = nullptr;

    // Each showing places the window (FormShow's first step) before it
    // maps, so that the frame goes where the place says, also the first time.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;  // FormShow, from its second step
    // Sees the keys of every control of this window before the control does
    // (FormKeyDown), and the double click on eBaseAddress.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void FormCreate();
    void FormShow();
    void PlaceBesideMain();
    void FormKeyDown(int key);
    QString ChooseSaveFile();
    bool SaveRange(const QString &fileName);

    QButtonGroup *FPageStepGroup = nullptr;  // ids are the tags 0..3

    std::uint16_t FBaseAddress = 0;
    std::uint16_t FPageStep = 16;
    std::uint16_t FStartAddr = 0;
    std::uint16_t FEndAddr = 0;
    std::uint16_t FByteCount = 0;
    QString FLastDirectory;  // where the next save's dialog opens
};

extern TFormDUMP *FormDUMP;
