#!/usr/bin/perl
# Reads a dBase table through one of its indexes with Perl's XBase module (package
# libdbd-xbase-perl), a reader that is not ours: one line "key|record number|CODE-or-first field"
# per entry, in the index's order. Usage: read_dbase_index.pl TABLE.DBF INDEX-FILE [TAG]
use strict;
use warnings;
use XBase;
use XBase::Index;

my ($dbf, $file, $tag) = @ARGV;
my $table = XBase->new($dbf) or die XBase->errstr;
my $index = XBase::Index->new($file, 'dbf' => $table, (defined $tag ? ('tag' => $tag) : ()))
    or die XBase::Index->errstr;
$index->prepare_select or die $index->errstr;
my $first = ($table->field_names)[0];
while (my ($key, $recno) = $index->fetch) {
    $key =~ s/\s+$//;
    my ($deleted, $value) = $table->get_record($recno - 1, $first);
    $value = '' unless defined $value;
    $value =~ s/\s+$//;
    print join('|', $key, $recno, ($deleted ? '*' : '') . $value), "\n";
}
