namespace Greeter
{
    public class EditForm : Greeter.BaseForm
    {
        private System.Windows.Forms.Label note;
        private Greeter.AddressBox address;

        public EditForm()
        {
            InitializeComponent();
        }

        private void InitializeComponent()
        {
            System.ComponentModel.ComponentResourceManager resources = new System.ComponentModel.ComponentResourceManager(typeof(EditForm));
            this.note = new System.Windows.Forms.Label();
            this.address = new Greeter.AddressBox();
            this.SuspendLayout();
            // 
            // note
            // 
            resources.ApplyResources(this.note, "note");
            this.note.Name = "note";
            // 
            // address
            // 
            resources.ApplyResources(this.address, "address");
            this.address.Name = "address";
            // 
            // EditForm
            // 
            resources.ApplyResources(this, "$this");
            this.Controls.Add(this.address);
            this.Controls.Add(this.note);
            this.Name = "EditForm";
            this.ResumeLayout(false);
        }
    }
}
