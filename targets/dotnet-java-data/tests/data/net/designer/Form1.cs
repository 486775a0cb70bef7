using System;
using System.Windows.Forms;

namespace DesignerApp
{
    public partial class Form1 : Form
    {
        public Form1()
        {
            InitializeComponent();
        }
    }
}
