#!/usr/bin/perl
# The dBase IV tables of the sweep, made and read by Perl's XBase module (package
# libdbd-xbase-perl), which writes dBase IV tables (version byte 0x84) with dBase IV memos:
#   xbase_sweep.pl make FOLDER   a table D4_<language driver byte> for each code page below, of
#                                character, numeric, logical, date and memo fields, in the folder
#                                FOLDER/db4-0, and FOLDER/manifest.txt as dbf_sweep.py writes it
#                                (type "db4")
#   xbase_sweep.pl read FOLDER   the fields of the records that are not deleted, as dbf_sweep.py
#                                prints them (texts through Encode from the table's code page)
use strict;
use warnings;
use utf8;
use Encode;
use XBase;

my @PAGES = (
  [0x03, 'cp1252', "Caf\x{e9} Gr\x{fc}\x{df}e \x{20ac} \x{bd}", "Kaffee \x{fc}ber \x{df}"],
  [0x01, 'cp437', "Gr\x{fc}\x{df}e \x{c7}a \x{2591}\x{2592} \x{bd}", "Gr\x{f6}\x{df}e \x{2593}"],
  [0x26, 'cp866', "\x{42f}\x{431}\x{43b}\x{43e}\x{43a}\x{43e} \x{2591}", "\x{413}\x{440}\x{443}\x{448}\x{430} \x{2552}"],
  [0xC9, 'cp1251', "\x{42f}\x{431}\x{43b}\x{43e}\x{43a}\x{43e} \x{2116}", "\x{42f}\x{431}\x{43b}\x{443}\x{43a}\x{43e}"],
  [0x64, 'cp852', "\x{17c}\x{f3}\x{142}w \x{10d}", "\x{15b}liwka \x{159}"],
);

sub make {
  my ($folder) = @_;
  open(my $manifest, '>:encoding(UTF-8)', "$folder/manifest.txt") or die;
  mkdir("$folder/db4-0");
  for my $page (@PAGES) {
    my ($ldid, $codec, $text, $translation) = @$page;
    my $name = sprintf('D4_%02X', $ldid);
    my $table = XBase->create(
      name => "$folder/db4-0/$name.dbf", version => 4, codepage => $ldid,
      field_names => [qw(ID NAME NAME_DE QTY OK DAY NOTE NOTE_DE)],
      field_types => [qw(N C C N L D M M)],
      field_lengths => [6, 40, 40, 10, 1, 8, 10, 10],
      field_decimals => [0, undef, undef, 2, undef, undef, undef, undef]) or die XBase->errstr;
    my $memo = encode($codec, "$text; $text");
    my $long = encode($codec, join(' ', ($text) x 60));
    $table->set_record(0, 1, encode($codec, $text), undef, -1234.5, 1, '20240229', $memo, undef) or die $table->errstr;
    $table->set_record(1, 2, undef, undef, undef, undef, undef, undef, undef) or die $table->errstr;
    $table->set_record(2, 3, '0', undef, 0, 0, '19000101', '0', undef) or die $table->errstr;
    $table->set_record(3, 4, 'Long', undef, 99999.99, undef, '19991231', $long, undef) or die $table->errstr;
    $table->set_record(4, 5, 'Deleted', undef, 5, 1, '20000101', 'gone', undef) or die $table->errstr;
    $table->delete_record(4) or die $table->errstr;
    $table->close();
    print $manifest join("\t", 'db4-0', $name, 'db4', $ldid, $translation, "$translation; $translation"), "\n";
  }
  close($manifest);
}

sub number {
  my ($value) = @_;
  $value =~ s/^\s+|\s+$//g;
  return $value;
}

sub read_tables {
  my ($folder) = @_;
  binmode(STDOUT, ':encoding(UTF-8)');
  open(my $manifest, '<:encoding(UTF-8)', "$folder/manifest.txt") or die;
  my %codecs = map { $_->[0] => $_->[1] } @PAGES;
  my @lines = <$manifest>;
  for my $line (sort @lines) {
    my ($sub, $name, $type, $ldid) = split(/\t/, $line);
    my $table = XBase->new("$folder/$sub/$name.dbf") or die XBase->errstr;
    my @names = $table->field_names;
    my @types = $table->field_types;
    for my $record (0 .. $table->last_record) {
      my ($deleted, @values) = $table->get_record($record);
      next if $deleted;
      for my $i (0 .. $#names) {
        my $value = $values[$i];
        my $out = '-';
        if (defined $value && $value ne '') {
          if ($types[$i] eq 'N' || $types[$i] eq 'F') {
            $out = 'n:' . number($value);
          } elsif ($types[$i] eq 'L') {
            $out = 'l:' . ($value ? 1 : 0);
          } elsif ($types[$i] eq 'D') {
            $out = 'd:' . substr($value, 0, 4) . '-' . substr($value, 4, 2) . '-' . substr($value, 6, 2);
          } else {
            my $text = decode($codecs{$ldid}, $value);
            $text =~ s/ +$//;
            $text =~ s/\\/\\\\/g;
            $text =~ s/\n/\\n/g;
            $out = $text eq '' ? '-' : "t:$text";
          }
        }
        printf("%s|%d|%s=%s\n", $name, $record + 1, $names[$i], $out);
      }
    }
    $table->close();
  }
}

my ($command, $folder) = @ARGV;
if ($command eq 'make') { make($folder); } elsif ($command eq 'read') { read_tables($folder); } else { die "usage: make|read FOLDER\n"; }
