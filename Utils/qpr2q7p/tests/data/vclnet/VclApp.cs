// An empty library: the fixture assembly only carries embedded resources.
namespace VclApp { public class Empty {} }
