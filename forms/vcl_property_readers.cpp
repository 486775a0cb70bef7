// The Delphi and C++Builder readers of the component classes: each class's table of the property
// names of form streams (entry point TRadComponent::ApplyVclProperty).
#include "forms/vcl_property.h"
#include "forms/common_controls.h"
#include "forms/data_components.h"
#include "forms/header_controls.h"
#include "forms/image_list.h"
#include "forms/list_controls.h"
#include "forms/list_view.h"
#include "forms/nonvisual_components.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "forms/report_components.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/tool_status_bars.h"
#include "forms/tree_view.h"

namespace ql {

void TRadForm::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadMenuItem::ReadVclProperty(TVclProperty& Property) { TRadComponent::ReadVclProperty(Property); }

void TRadMenu::ReadVclProperty(TVclProperty& Property) { TRadMenuItem::ReadVclProperty(Property); }

void TRadAction::ReadVclProperty(TVclProperty& Property) { TRadCustomHiddenComponent::ReadVclProperty(Property); }

void TRadCustomTabControl::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadTabControl::ReadVclProperty(TVclProperty& Property) { TRadCustomTabControl::ReadVclProperty(Property); }

void TRadTabSheet::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadNotebook::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadDateTimePicker::ReadVclProperty(TVclProperty& Property) { TRadCustomComboBox::ReadVclProperty(Property); }

void TRadPageScroller::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadMediaPlayer::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadTrackBar::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadOutline::ReadVclProperty(TVclProperty& Property) { TRadTreeView::ReadVclProperty(Property); }

void TRadProgressBar::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadEdgeBar::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadLabel::ReadVclProperty(TVclProperty& Property) { TRadCaptionControl::ReadVclProperty(Property); }

void TRadStaticText::ReadVclProperty(TVclProperty& Property) { TRadLabel::ReadVclProperty(Property); }

void TRadCustomEdit::ReadVclProperty(TVclProperty& Property) { TRadWindowControl::ReadVclProperty(Property); }

void TRadMemo::ReadVclProperty(TVclProperty& Property) { TRadCustomEdit::ReadVclProperty(Property); }

void TRadLabeledEdit::ReadVclProperty(TVclProperty& Property) { TRadCustomEdit::ReadVclProperty(Property); }

void TRadCustomPanel::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadGrid::ReadVclProperty(TVclProperty& Property) { TRadWindowControl::ReadVclProperty(Property); }

void TRadShape::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadBevel::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadControlBar::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadImage::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadButton::ReadVclProperty(TVclProperty& Property) { TRadCaptionControl::ReadVclProperty(Property); }

void TRadPictureButton::ReadVclProperty(TVclProperty& Property) { TRadButton::ReadVclProperty(Property); }

void TRadRadioGroup::ReadVclProperty(TVclProperty& Property) { TRadGroupBox::ReadVclProperty(Property); }

void TRadListView::ReadVclProperty(TVclProperty& Property) { TRadWindowControl::ReadVclProperty(Property); }

void TRadTreeView::ReadVclProperty(TVclProperty& Property) { TRadWindowControl::ReadVclProperty(Property); }

void TRadToolButton::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadToolBar::ReadVclProperty(TVclProperty& Property) { TRadEdgeBar::ReadVclProperty(Property); }

void TRadStatusBar::ReadVclProperty(TVclProperty& Property) { TRadBlockControl::ReadVclProperty(Property); }

void TRadHeader::ReadVclProperty(TVclProperty& Property) { TRadCustomPanel::ReadVclProperty(Property); }

void TRadHeaderControl::ReadVclProperty(TVclProperty& Property) { TRadBlockControl::ReadVclProperty(Property); }

void TRadButtonControl::ReadVclProperty(TVclProperty& Property) { TRadCaptionControl::ReadVclProperty(Property); }

void TRadListControl::ReadVclProperty(TVclProperty& Property) { TRadWindowControl::ReadVclProperty(Property); }

void TRadScrollBar::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadQuickRep::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadQRBand::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadQRControl::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadImageList::ReadVclProperty(TVclProperty& Property) { TRadComponent::ReadVclProperty(Property); }

void TRadDataNavigator::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadGauge::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadColorGrid::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadTabSet::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

}  // namespace ql

namespace ql {

void TRadQRCustomText::ReadUnlocalizedVclProperty(TVclProperty& Property) { TRadQRControl::ReadUnlocalizedVclProperty(Property); }

}  // namespace ql
