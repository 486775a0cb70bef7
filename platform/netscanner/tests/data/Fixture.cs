// An empty library: the fixture assembly only carries embedded resources.
namespace Fixture { public class Empty {} }
