namespace Greeter
{
    public class BaseForm : System.Windows.Forms.Form
    {
        public BaseForm()
        {
            InitializeComponent();
        }

        private void InitializeComponent()
        {
            System.ComponentModel.ComponentResourceManager resources = new System.ComponentModel.ComponentResourceManager(typeof(BaseForm));
            this.SuspendLayout();
            resources.ApplyResources(this, "$this");
            this.Name = "BaseForm";
            this.ResumeLayout(false);
        }
    }
}
