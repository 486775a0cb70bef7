// The built-in mappings of .NET control classes to form components: keywords first, then the
// class names by palette group. "TRadHiddenComponent" stands for components that are not shown.
#include "core/ql_object.h"
#include "document/mappings.h"
#include "targets/dotnet-java-data/net_options.h"

namespace ql {

namespace {

// One row of the keyword table. Both fields are string literals, so the table is constant data
// that can exist before the form model has registered a single class; a name is turned into a
// class when AddDefaultMappings runs. The rows are added in table order, and one ending can
// include another: a class name ending with "RadioButton" also ends with "Button". Keep that
// overlap in mind when adding or moving a row.
struct TNetKeyword {
  // Holds the bare ending without a namespace, unlike the full class names in NetMappings. That
  // lets a row cover classes which the other table does not list: a class called "MyLabel" ends
  // with "Label" and so falls under TRadLabel.
  const char* Keyword;
  // Name under which the component class is looked up in ClassRegistry. It is plain text that the
  // compiler cannot check, so a misspelt name still builds and shows up only as an entry without a
  // class.
  const char* ComponentClass;
};

// One row of the full-name table, written as a flat record so that a mapping fits on one line.
// AddDefaultMappings takes it apart again: the group goes to SetGroup, the two class names make a
// TMapComponent, and the property with its mode is added to that component. A row has room for one
// property; a mapping that needs two would need a change to this struct and to the loop.
struct TNetMapping {
  // Rows of one group must stay next to each other. The loop compares a row with the group of the
  // row before it, not with every group seen so far, so a row placed away from its group would
  // make SetGroup run a second time for the same name. To extend a group, insert the new row
  // inside its block.
  const char* Group;
  // Full .NET class name including the namespace. The namespace keeps classes of the same short
  // name apart: System.Timers.Timer and System.Windows.Forms.Timer are two rows in different
  // groups, and the HScrollBar and VScrollBar names occur under two namespaces as well.
  const char* ClassName;
  // Looked up in ClassRegistry like the class name of a keyword row. Many .NET classes may share
  // one target, as TextBox, DomainUpDown and NumericUpDown all give TRadEdit. The choice here can
  // differ from the keyword table: System.Windows.Forms.Button gives TRadPictureButton, while the
  // keyword "Button" gives TRadButton, so a change to one table does not carry over to the other.
  const char* ComponentClass;
  // Name of the one .NET property that gets a mode of its own, for example "CommandText" for the
  // command classes or "PasswordChar" for TextBox. The loop tests the pointer and not the text, so
  // a row without a property must hold nullptr; an empty literal would be added as a property with
  // an empty name.
  const char* Property;  // nullptr: no property mode
  // Read only when Property is set. Rows without a property still carry pmExcluded to fill the
  // field, and that value goes nowhere. Among the rows with a property, the "Mirrored" ones of the
  // RTL controls use pmIncluded and the others pmExcluded, so check the mode when copying a row
  // from one block to another.
  TMapPropertyMode Mode;
};

// Keywords: a .NET class name ending with the keyword maps to the component class.
const TNetKeyword NetKeywords[] = {
    {"Label", "TRadLabel"},
    {"TextBox", "TRadEdit"},
    {"Button", "TRadButton"},
    {"ListBox", "TRadListBox"},
    {"ComboBox", "TRadComboBox"},
    {"CheckBox", "TRadCheckBox"},
    {"RadioButton", "TRadRadioButton"},
    {"GroupBox", "TRadGroupBox"},
    {"Panel", "TRadPanel"},
    {"DataGrid", "TRadDataGrid"},
};

// The built-in component mappings, by palette group.
const TNetMapping NetMappings[] = {
    {"Data", "System.Data.DataSet", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Data", "System.Data.OleDb.OleDbDataAdapter", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Data", "System.Data.SqlClient.SqlDataAdapter", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Data", "System.Data.Odbc.OdbcDataAdapter", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Data", "System.Data.OracleClient.OracleDataAdapter", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Data", "System.Data.DataView", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Data", "System.Data.OleDb.OleDbCommand", "TRadHiddenComponent", "CommandText", pmExcluded},
    {"Data", "System.Data.SqlClient.SqlCommand", "TRadHiddenComponent", "CommandText", pmExcluded},
    {"Data", "System.Data.Odbc.OdbcCommand", "TRadHiddenComponent", "CommandText", pmExcluded},
    {"Data", "System.Data.OracleClient.OracleCommand", "TRadHiddenComponent", "CommandText", pmExcluded},
    {"Data", "System.Data.OleDb.OleDbConnection", "TRadHiddenComponent", "ConnectionString", pmExcluded},
    {"Data", "System.Data.SqlClient.SqlConnection", "TRadHiddenComponent", "ConnectionString", pmExcluded},
    {"Data", "System.Data.Odbc.OdbcConnection", "TRadHiddenComponent", "ConnectionString", pmExcluded},
    {"Data", "System.Data.OracleClient.OracleConnection", "TRadHiddenComponent", "ConnectionString", pmExcluded},
    {"Components", "System.IO.FileSystemWatcher", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.Diagnostics.EventLog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.DirectoryServices.DirectoryEntry", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.DirectoryServices.DirectorySearcher", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.Messaging.MessageQueue", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.Diagnostics.PerformanceCounter", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.Diagnostics.Process", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.ServiceProcess.ServiceController", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.Timers.Timer", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.ComponentModel.Container", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "System.ComponentModel.IContainer", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Components", "CrystalDecisions.CrystalReports.Engine.ReportDocument", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.Label", "TRadLabel", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.LinkLabel", "TRadLabel", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.Button", "TRadPictureButton", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.TextBox", "TRadEdit", "PasswordChar", pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.MainMenu", "TRadMainMenu", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.MenuItem", "TRadMenuItem", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.CheckBox", "TRadCheckBox", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.RadioButton", "TRadRadioButton", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.GroupBox", "TRadGroupBox", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.PictureBox", "TRadImage", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.Panel", "TRadPanel", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.DataGrid", "TRadDataGrid", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ListBox", "TRadListBox", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.CheckedListBox", "TRadCheckListBox", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ComboBox", "TRadComboBox", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.TreeView", "TRadTreeView", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ListView", "TRadListView", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.TabControl", "TRadPageControl", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.TabPage", "TRadTabSheet", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.DateTimePicker", "TRadDateTimePicker", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.MonthCalendar", "TRadMonthCalendar", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.HScrollBar", "TRadScrollBar", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.VScrollBar", "TRadVerticalScrollBar", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.Splitter", "TRadSplitter", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.DomainUpDown", "TRadEdit", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.NumericUpDown", "TRadEdit", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.TrackBar", "TRadTrackBar", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ProgressBar", "TRadProgressBar", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.RichTextBox", "TRadMemo", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ImageList", "TRadImageList", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ContextMenu", "TRadPopupMenu", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ToolBar", "TRadToolBar", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.StatusBar", "TRadStatusBar", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.PrintPreviewControl", "TRadDefaultControl", nullptr, pmExcluded},
    {"Winodws Forms", "CrystalDecisions.Windows.Forms.CrystalReportViewer", "TRadDefaultControl", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ColumnHeader", "TNetListViewColumn", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.MenuStrip", "TRadMainMenu", "Text", pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ContextMenuStrip", "TRadPopupMenu", "Text", pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ToolStripMenuItem", "TRadMenuItem", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.Timer", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.HelpProvider", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ToolTip", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.NotifyIcon", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.OpenFileDialog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.SaveFileDialog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.FolderBrowserDialog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.FontDialog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ColorDialog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.PrintDialog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.PrintPreviewDialog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.ErrorProvider", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.PageSetupDialog", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.MdiClient", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Windows.Forms.PropertyGrid", "TRadHiddenComponent", nullptr, pmExcluded},
    {"Winodws Forms", "System.Drawing.Printing.PrintDocument", "TRadHiddenComponent", nullptr, pmExcluded},
    {"RTL Controls", "RTLControls.RTLForm", "TNetForm", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLGroupBox", "TRadGroupBox", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLListView", "TRadListView", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLTreeView", "TRadTreeView", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLTabPage", "TRadTabSheet", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLPanel", "TRadPanel", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLSplitter", "TRadSplitter", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLStatusBar", "TRadStatusBar", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLTabControl", "TRadPageControl", "Mirrored", pmIncluded},
    {"RTL Controls", "RTLControls.RTLToolBar", "TRadToolBar", "Mirrored", pmIncluded},
    {"XtraTreeList", "DevExpress.XtraEditors.SimpleButton", "TRadButton", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.TextEdit", "TRadEdit", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.HyperLinkEdit", "TRadEdit", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.MRUEdit", "TRadEdit", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ButtonEdit", "TRadButtonEdit", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ComboBoxEdit", "TRadComboBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.CalcEdit", "TRadComboBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.LookUpEdit", "TRadComboBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ImageComboBoxEdit", "TRadComboBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.PopupContainerEdit", "TRadComboBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.CheckEdit", "TRadCheckBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.SpinEdit", "TRadSpinEdit", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ColorEdit", "TRadColorBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.DateEdit", "TRadDateTimePicker", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.TimeEdit", "TRadDateTimePicker", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.MemoEdit", "TRadMemo", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.MemoExEdit", "TRadListBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ImageEdit", "TRadListBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ListBoxControl", "TRadListBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ImageListBoxControl", "TRadListBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.PictureEdit", "TRadImage", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.VScrollBar", "TRadVerticalScrollBar", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.HScrollBar", "TRadScrollBar", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ControlNavigator", "TRadDataNavigator", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.DataNavigator", "TRadDataNavigator", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.RadioGroup", "TRadRadioGroup", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.ProgressBarControl", "TRadProgressBar", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.PopupContainerControl", "TRadPanel", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.CheckedListBoxControl", "TRadCheckListBox", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraTreeList.TreeList", "TRadListView", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.StyleController", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.Repository.PersistentRepository", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.Utils.ToolTipController", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.LookAndFeel.DefaultLookAndFeel", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraTreeList.Columns.TreeListColumn", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraTreeList.Blending.XtraTreeListBlending", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraEditors.Repository.RepositoryItemSpinEdit", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraPrinting.PrintableComponentLink", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraTreeList", "DevExpress.XtraPrinting.PrintingSystem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraGrid", "DevExpress.XtraGrid.GridControl", "TRadDataGrid", nullptr, pmExcluded},
    {"XtraGrid", "DevExpress.XtraGrid.Views.Grid.GridView", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraGrid", "DevExpress.XtraGrid.Columns.GridColumn", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarDockWindow", "TRadPanel", nullptr, pmExcluded},
    {"XtraBars", "AxSHDocVw.AxWebBrowser", "TRadPanel", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarManager", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarDockControl", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarAndDockingController", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.Bar", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarSubItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarStaticItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarLargeButtonItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarButtonItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarLinkContainerItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarListItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarMdiChildrenListItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarEditItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.BarToolbarsListItem", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.PopupMenu", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraBars", "DevExpress.XtraBars.PopupControlContainer", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraEditors", "DevExpress.XtraEditors.Repository.RepositoryItemCheckEdit", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraEditors", "DevExpress.XtraEditors.Repository.RepositoryItemColorEdit", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraEditors", "DevExpress.XtraEditors.Repository.RepositoryItemDateEdit", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraEditors", "DevExpress.XtraEditors.Repository.RepositoryItemImageComboBox", "TRadHiddenComponent", nullptr, pmExcluded},
    {"XtraEditors", "DevExpress.XtraEditors.Repository.RepositoryItemProgressBar", "TRadHiddenComponent", nullptr, pmExcluded},
};

}  // namespace

// Fills the caller's Mappings from the two tables, keywords first and components after them.
// Nothing is cleared beforehand and no option of this object is read, so the result depends on the
// tables, on the classes registered at the time of the call and on what Mappings already held. A
// second call on the same object would run every addition again. Call it after the form model has
// registered its classes, because the lookups happen here and are not repeated later by this
// method.
void TNetOptions::AddDefaultMappings(TRadMappings& Mappings) const {
  // Component classes register with the form model; a class it lacks leaves its entries empty.
  for (const TNetKeyword& K : NetKeywords)
    Mappings.GetKeywords().AddKeyword(K.Keyword, ClassRegistry().Find(K.ComponentClass));
  // The group most recently passed to SetGroup. It points at a literal of the table, which lives
  // as long as the program, so nothing is copied or freed.
  const char* Group = "";
  // The table order is the order in which components are added, and the group handling below
  // depends on it. The first 14 rows are "Data" and the next 12 are "Components", so within these
  // 26 rows SetGroup runs twice, at row 1 and at row 15; row 27 then starts the following group.
  for (const TNetMapping& M : NetMappings) {
    // Going through string_view compares the characters. Comparing the two const char pointers
    // would test addresses, and equal literals in different rows are not guaranteed to share one
    // address, so a group could then be started again in the middle of its block.
    if (std::string_view(Group) != M.Group) {
      // Must be updated together with the SetGroup call. Without it each further row of the block
      // would still look like a change of group.
      Group = M.Group;
      // The Add call below is given no group name, so the group has to be set before the first
      // component of the block is added. Moving this call behind Add would leave the first row of
      // each block, such as System.IO.FileSystemWatcher, to the group before it.
      Mappings.SetGroup(Group);
    }
    // The new TMapComponent is handed over to the component list through the unique_ptr, and the
    // pointer that comes back is only borrowed, to reach the properties below. A row whose
    // component class is not registered is still added, so its .NET class name stays in the list
    // even though no form component stands behind it.
    TMapComponent* Component =
        Mappings.GetComponents().Add(std::make_unique<TMapComponent>(M.ClassName, ClassRegistry().Find(M.ComponentClass)));
    // Runs after Add because it works through the pointer Add returned. For
    // System.Data.SqlClient.SqlCommand it adds "CommandText" with pmExcluded, for
    // RTLControls.RTLPanel "Mirrored" with pmIncluded; for System.Data.DataSet the pointer is null
    // and the property list is left as the constructor made it.
    if (M.Property) Component->GetProperties().AddProperty(M.Property, M.Mode);
  }
}

}  // namespace ql
