#include "document/ui/field_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

#include "core/fonts.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/html_help.h"
#include "document/document_strings.h"
#include "document/field_dialogs.h"
#include "document/ui/field_cells.h"

namespace ql {

namespace {

// The colours a font can take in the list, as the platform's font dialog offers them.
constexpr TColor FontColors[] = {clBlack, clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clGray,
                                 clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};

void AddColorItem(QComboBox& List, TColor Color) {
  QPixmap Swatch(12, 12);
  Swatch.fill(ToQColor(Color));
  List.addItem(QIcon(Swatch), QString::fromStdString(ColorToString(Color)), QVariant::fromValue<uint>(static_cast<uint32_t>(Color)));
}

// The family's style that shows Font's weight and slant: Qt's dialog looks for the style by its
// generic name ("Normal", "Bold Italic") and, in a family that names its styles otherwise ("Book",
// "Oblique"), falls back to its first one, whatever it is. Upright and slanted kept apart, then
// the nearest weight; the family's regular width before condensed or expanded ones.
QString StyleShowing(const QFont& Font) {
  const QString Family = Font.family();
  QString Best;
  int BestScore = 0;
  for (const QString& Style : QFontDatabase::styles(Family)) {
    int Score = std::abs(QFontDatabase::weight(Family, Style) - Font.weight());
    // Oblique counts as slanted (QFontDatabase::italic answers for italic alone).
    if ((QFontDatabase::font(Family, Style, 10).style() != QFont::StyleNormal) != Font.italic()) Score += 10000;
    for (const char* Width : {"Condensed", "Narrow", "Expanded", "Extended", "Wide"})
      if (Style.contains(QLatin1String(Width), Qt::CaseInsensitive)) Score += 1000;
    if (Best.isEmpty() || Score < BestScore) {
      Best = Style;
      BestScore = Score;
    }
  }
  return Best;
}

// The page of the grid's Edit..., which opens these dialogs.
constexpr char EditHelpKeyword[] = "GridCellEdit";

QWidget* ActiveParent() {
  QWidget* Parent = QApplication::activeModalWidget();
  return Parent ? Parent : QApplication::activeWindow();
}

class TFieldDialogs : public IFieldDialogs {
 public:
  bool ChooseColor(TColor& Color) override {
    QColorDialog Dialog(ToQColor(Color), ActiveParent());
    Dialog.setObjectName(QStringLiteral("FieldColorDialog"));
    Dialog.setWindowTitle(ToQString(res::SColor));
    Dialog.setProperty(HelpKeywordProperty, QByteArray(EditHelpKeyword));
    Dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (Dialog.exec() != QDialog::Accepted) return false;
    // OK on the preset keeps a system colour (clBtnFace) as it is rather than as its RGB now.
    const TColor Chosen = FromQColor(Dialog.currentColor());
    if (Chosen != ColorToRGB(Color)) Color = Chosen;
    return true;
  }
  bool ChooseFont(TValueFont& Font) override {
    TFontColorDialog Dialog(Font, ActiveParent());
    if (Dialog.exec() != QDialog::Accepted) return false;
    Dialog.GetFont(Font);
    return true;
  }
};

TFieldDialogs& Dialogs() {
  static TFieldDialogs Instance;
  return Instance;
}

}  // namespace

TFontColorDialog::TFontColorDialog(const TValueFont& Font, QWidget* Parent)
    : QDialog(Parent), FFonts(new QFontDialog(this)), FColors(new QComboBox(this)) {
  setObjectName(QStringLiteral("FieldFontDialog"));
  setWindowTitle(ToQString(res::SFont));
  setProperty(HelpKeywordProperty, QByteArray(EditHelpKeyword));
  // Qt's dialog as a part of this one: its buttons are ours. Escape in its lists would close that
  // part alone (it is a dialog too) and leave ours with nothing but its colour: it closes ours.
  FFonts->setWindowFlags(Qt::Widget);
  FFonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  connect(FFonts, &QDialog::rejected, this, &QDialog::reject);
  QFont Preset = FontOfValue(Font, font());
  // Qt's dialog shows a family that is not installed as its first entry, plain: the installed
  // family that stands in for it shows the value's size and styles, and the family field the
  // value's name.
  const bool Installed = Font.GetName().empty() || QFontDatabase::hasFamily(Preset.family());
  if (!Installed) Preset.setFamily(QFontInfo(Preset).family());
  if (const QString Style = StyleShowing(Preset); !Style.isEmpty()) Preset.setStyleName(Style);
  FFonts->setCurrentFont(Preset);
  FShown = FFonts->currentFont();
  if (!Installed)
    for (QLineEdit* Field : FFonts->findChildren<QLineEdit*>())
      if (Field->isReadOnly() && Field->text() == FShown.family()) {
        Field->setText(ToQString(Font.GetName()));
        break;
      }
  // The sample as the program draws the font: the Windows faces' stand-ins from their own
  // bitmaps where they have them. Qt's sample draws the outline, and the outline of Wine's Tahoma
  // Bold is as thin as the regular face's. Qt's stays, hidden: the dialog's font is its font.
  for (QLineEdit* Sample : FFonts->findChildren<QLineEdit*>()) {
    auto* Group = qobject_cast<QGroupBox*>(Sample->parentWidget());
    if (!Group || !Group->layout()) continue;
    FSample = new QLineEdit(Sample->text(), Group);
    FSample->setObjectName(QStringLiteral("FontSample"));
    FSample->setAlignment(Sample->alignment());
    FSample->setSizePolicy(Sample->sizePolicy());
    FSample->setMinimumSize(Sample->minimumSize());
    delete Group->layout()->replaceWidget(Sample, FSample);
    Sample->hide();
    ShowSample(FShown);
    break;
  }
  connect(FFonts, &QFontDialog::currentFontChanged, this, [this, Last = FShown](const QFont& Now) mutable {
    if (Now.family() == Last.family() && (Now.bold() != Last.bold() || Now.italic() != Last.italic()))
      FStyleChosen = true;
    Last = Now;
    ShowSample(Now);
  });

  FColors->setObjectName(QStringLiteral("FontColor"));
  bool Listed = false;
  for (TColor Color : FontColors) Listed = Listed || Color == Font.GetColor();
  // A colour outside the list (a system colour, a mixed one) is offered as it is.
  if (!Listed) AddColorItem(*FColors, Font.GetColor());
  for (TColor Color : FontColors) AddColorItem(*FColors, Color);
  FColors->setCurrentIndex(FColors->findData(QVariant::fromValue<uint>(static_cast<uint32_t>(Font.GetColor()))));
  FShownColor = FColors->currentIndex();

  auto* Label = new QLabel(ToQString(res::SFontDialogColor), this);
  Label->setBuddy(FColors);
  auto* ColorRow = new QHBoxLayout;
  ColorRow->addWidget(Label);
  ColorRow->addWidget(FColors, 1);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(FFonts, 1);
  Layout->addLayout(ColorRow);
  Layout->addWidget(Buttons);
}

void TFontColorDialog::ShowSample(const QFont& Font) {
  if (!FSample) return;
  TFontData Data;
  AssignQFont(Data, Font);
  FSample->setFont(ToDrawingFont(Data));
}

void TFontColorDialog::GetFont(TValueFont& Font) const {
  const QFont Chosen = FFonts->currentFont();
  if (Chosen.family() != FShown.family()) Font.SetName(FromQString(Chosen.family()));
  if (Chosen.pointSizeF() > 0 && Chosen.pointSizeF() != FShown.pointSizeF()) Font.SetSize(Chosen.pointSizeF());
  TFontStyles Style = Font.GetStyle();
  if (FStyleChosen) {
    Style.Set(fsBold, Chosen.bold());
    Style.Set(fsItalic, Chosen.italic());
  }
  if (Chosen.underline() != FShown.underline()) Style.Set(fsUnderline, Chosen.underline());
  if (Chosen.strikeOut() != FShown.strikeOut()) Style.Set(fsStrikeOut, Chosen.strikeOut());
  if (Style != Font.GetStyle()) Font.SetStyle(Style);
  if (FColors->currentIndex() >= 0 && FColors->currentIndex() != FShownColor)
    Font.SetColor(static_cast<TColor>(FColors->currentData().toUInt()));
}

void RegisterFieldDialogs() { SetFieldDialogs(&Dialogs()); }
void UnregisterFieldDialogs() { SetFieldDialogs(nullptr); }

}  // namespace ql
