use strict;
# a "comment" that looks like a 'string'
my $hello = "Hello, world";
my $single = 'single quoted';
my $tab = "Tab\there";
my $joined = "Joined " + "plus";
print $hello, "|", $single, "|", $tab, "\n";
