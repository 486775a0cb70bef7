# Perl's escapes the scanner does not resolve ("\x{...}", "\$", "\@") beside literal backslashes
# and interpolated variables. Prints each value's characters as numbers.
use strict;
use warnings;

my $x = "X";
my @y = (1, 2);
sub show { print join(chr(32), map { ord } split //, $_[0]), "\n"; }
show("Smile \x{263A} here");
show("Money \$x and \@y");
show("Money $x and @y");
show("Both \\\$x");
show('single \$x');
show("Escape \e end");
