/*
 * Sets up and takes down the form component classes. The static list built in ComponentClasses is
 * the single source: RegisterFormComponents walks it forwards, UnregisterFormComponents walks it
 * backwards, and FormComponentClasses exposes it as a span. Registration also installs the scan
 * hook for unknown components and the RGX picture format, and the shut-down removes both before it
 * takes out the classes. A new component class has to be added to a group in that list to take
 * part in any of this.
 */
#include "forms/forms_registration.h"

#include <vector>

#include "document/scan_build.h"
#include "forms/common_controls.h"
#include "forms/data_components.h"
#include "forms/dialog_pictures.h"
#include "forms/header_controls.h"
#include "forms/image_list.h"
#include "forms/list_view.h"
#include "forms/palm_fonts.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "forms/rad_property.h"
#include "forms/report_components.h"
#include "forms/tab_controls.h"
#include "forms/tool_status_bars.h"

namespace ql {

namespace {

// Expands a list of types into pointers to their class objects, in the order written:
// Classes<TRadMenuItem, TRadMainMenu>() yields the pointer for TRadMenuItem first.
template <class... T>
std::vector<const TQlClass*> Classes() {
  return {&T::StaticClass()...};
}

// The list is built on the first call and kept in a function-local static, so the class objects
// are not touched before someone asks for them. Later calls return the same vector.
const std::vector<const TQlClass*>& ComponentClasses() {
  static const std::vector<const TQlClass*> List = [] {
    // The order of the groups, and of the classes inside each, becomes the registration order.
    // Moving an entry changes both start-up and, in reverse, shut-down.
    std::vector<std::vector<const TQlClass*>> Groups = {
        // Control bases and non-visual components.
        Classes<TRadDefaultControl, TRadBorderControl, TRadBasicControl, TRadHiddenComponent, TRadVisibleComponent,
                TRadAction, TRadActionList, TRadField>(),
        // Menus.
        Classes<TRadMenuItem, TRadMainMenu, TRadPopupMenu>(),
        // Standard controls.
        Classes<TRadActionMainMenuBar, TRadActionToolBar, TRadLabel, TRadStaticText, TRadLinkLabel, TRadEdit, TRadMemo,
                TRadRichEdit, TRadButtonEdit, TRadLabeledEdit, TRadSpinEdit, TRadUpDownEdit, TRadIPAddress, TRadPanel,
                TRadGrid, TRadShape, TRadLine, TRadBevel, TRadScrollBox, TRadCheckListBox, TRadSplitter,
                TRadControlBar, TRadValueListEditor, TRadColorBox, TRadChart, TRadChartComponent, TRadImage,
                TRadButton, TRadFlatButton, TRadPictureButton, TRadSpeedButton, TRadGroupBox, TRadShade,
                TRadRadioGroup>(),
        // Tab controls and notebooks.
        Classes<TRadTabControl, TRadPageControl, TRadTabSheet, TRadNotebook, TRadNotebookPage>(),
        // Common controls, system components, Windows 3.1 controls, track and progress bars.
        Classes<TRadUpDown, TRadAnimate, TRadDateTimePicker, TRadMonthCalendar, TRadCoolBar, TRadPageScroller>(),
        Classes<TRadTimer, TRadPaintBox, TRadMediaPlayer, TRadOleContainer>(),
        Classes<TRadOutline, TRadFileListBox, TRadDirectoryListBox, TRadDriveComboBox, TRadFilterComboBox>(),
        Classes<TRadTrackBar, TRadProgressBar>(),
        // Dialog pictures.
        Classes<TRadFramePicture, TRadRectanglePicture, TRadIconPicture, TRadBitmapPicture, TRadMetafilePicture>(),
        // List and tree views, bars, headers.
        Classes<TRadListView, TRadTreeView, TRadToolButton, TRadToolBar, TRadStatusBar, TRadHeader,
                TRadHeaderControl>(),
        // Check, radio, list, combo and scroll-bar components.
        Classes<TRadCheckBox, TRadRadioButton, TRadListBox, TRadComboBox, TRadScrollBar, TRadHorizontalScrollBar,
                TRadVerticalScrollBar>(),
        // Report components.
        Classes<TRadQuickRep, TRadQRBand, TRadQRLabel, TRadQRMemo, TRadQRRichText, TRadQRShape, TRadQRLine,
                TRadQRVerticalDivider, TRadQRImage, TRadQRPreview>(),
        // Image list.
        Classes<TRadImageList>(),
        // Data, extended, sample, internet and tab-set components.
        Classes<TRadDataGrid, TRadDataNavigator, TRadColorComboBox, TRadColorListBox, TRadFontComboBox,
                TRadComboEdit, TRadWebBrowser, TRadGauge, TRadColorGrid, TRadCalendar, TRadTabSet>(),
    };
    std::vector<const TQlClass*> All;
    // Appending group after group flattens the nested lists without changing their order.
    for (const auto& Group : Groups) All.insert(All.end(), Group.begin(), Group.end());
    return All;
  }();
  return List;
}

}  // namespace

// The span views the static vector, so it stays valid after the call. It can be asked for before
// registration, because the call builds the list if needed.
std::span<const TQlClass* const> FormComponentClasses() { return ComponentClasses(); }

void RegisterFormComponents() {
  ReadScreenPixelsPerInch();
  // Projects name text links by class; forms are created by name but are no registered component.
  RegisterQlClass<TTextLink>();
  // Registered by class name only and kept out of ComponentClasses, so the shut-down has to remove
  // these two by hand.
  RegisterQlClass<TRadForm>();
  for (const TQlClass* Class : ComponentClasses()) RegisterRadComponentClass(*Class);
  // Every scan ends with the report of the components no class could be mapped to.
  TScanHooks Hooks = GetScanHooks();
  // The hooks are read, changed in one member and written back, so hooks installed by others
  // survive.
  Hooks.ReportUnknownComponents = &TRadForm::ReportUnknownComponents;
  SetScanHooks(std::move(Hooks));
  RegisterRgxPictureFormat();
}

void UnregisterFormComponents() {
  UnregisterRgxPictureFormat();
  FreeLocalizedWorkFont();
  TScanHooks Hooks = GetScanHooks();
  // Clears this one hook and keeps the others, mirroring the read, change and write of the
  // registration.
  Hooks.ReportUnknownComponents = nullptr;
  SetScanHooks(std::move(Hooks));
  const auto& List = ComponentClasses();
  // Backwards, so a class leaves before those registered ahead of it; TRadForm and TTextLink,
  // registered first, go last.
  for (auto It = List.rbegin(); It != List.rend(); ++It) ClassRegistry().Unregister((*It)->Name);
  ClassRegistry().Unregister(TRadForm::StaticClass().Name);
  ClassRegistry().Unregister(TTextLink::StaticClass().Name);
  // Unregister above clears the class-by-name registry only; the component registry is emptied
  // here in one call.
  ResetRadComponentFactory();
}

}  // namespace ql
