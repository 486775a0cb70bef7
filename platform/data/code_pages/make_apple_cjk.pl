#!/usr/bin/perl
# Writes the ICU mapping tables (.ucm) of the Mac CJK code pages 10001 (Japanese), 10002
# (Traditional Chinese), 10003 (Korean) and 10008 (Simplified Chinese) from perl's Encode, which
# carries Apple's published mapping tables (JAPANESE.TXT, CHINTRAD.TXT, KOREAN.TXT, CHINSIMP.TXT)
# as "MacJapanese", "MacChineseTrad", "MacKorean" and "MacChineseSimp". Run from anywhere:
#   perl platform/data/code_pages/make_apple_cjk.pl
# Every byte sequence of one or two bytes that decodes is a mapping: "|0" when the text encodes
# back to it, "|3" (bytes to text only) when it does not; a character that encodes to bytes which
# decode to something else is a "|1" fallback (text to bytes only). Apple's tables map some byte
# pairs to sequences of characters (a character and a private-use hint, or a prefix and several
# characters) both ways; Encode decodes them but encodes character by character, so such a
# sequence that no other bytes decode to is a "|0" mapping of several code points here, which
# makeconv keeps in the converter's extension: a file read and written back keeps its bytes.
use strict;
use warnings;
use Encode;
use File::Basename qw(dirname);

my %Pages = (10001 => 'MacJapanese', 10002 => 'MacChineseTrad', 10003 => 'MacKorean', 10008 => 'MacChineseSimp');

sub Decode {
  my ($Encoding, $Bytes) = @_;
  my $Copy = $Bytes;
  my $Text = eval { $Encoding->decode($Copy, Encode::FB_CROAK) };
  return (defined $Text && length $Text && !length $Copy) ? $Text : undef;
}

sub Encode {
  my ($Encoding, $Text) = @_;
  my $Copy = $Text;
  my $Bytes = eval { $Encoding->encode($Copy, Encode::FB_CROAK) };
  return (defined $Bytes && length $Bytes) ? $Bytes : undef;
}

sub Ucs { join '', map { sprintf '<U%04X>', ord } split //, $_[0] }
sub Hex { join '', map { sprintf '\\x%02X', ord } split //, $_[0] }

# "a-b" ranges of the bytes in a sorted list, as <icu:state> writes them.
sub Ranges {
  my @Bytes = @_;
  my @Out;
  while (@Bytes) {
    my $First = shift @Bytes;
    my $Last = $First;
    $Last = shift @Bytes while @Bytes && $Bytes[0] == $Last + 1;
    push @Out, $First == $Last ? sprintf('%x', $First) : sprintf('%x-%x', $First, $Last);
  }
  return @Out;
}

for my $Page (sort keys %Pages) {
  my $Name = $Pages{$Page};
  my $Encoding = find_encoding($Name) or die "perl's Encode has no $Name\n";
  my (%Lead, %Trail, @Rows, %Mapped);
  for my $First (0 .. 255) {
    my $Single = chr($First);
    if (defined(my $Text = Decode($Encoding, $Single))) {
      push @Rows, [$Text, $Single];
      next;
    }
    for my $Second (0 .. 255) {
      my $Pair = $Single . chr($Second);
      next unless defined(my $Text = Decode($Encoding, $Pair));
      $Lead{$First} = 1;
      $Trail{$Second} = 1;
      push @Rows, [$Text, $Pair];
    }
  }
  my %Decoded;
  $Decoded{$_->[0]}++ for @Rows;
  my @Lines;
  for my $Row (@Rows) {
    my ($Text, $Bytes) = @$Row;
    my $Back = Encode($Encoding, $Text);
    my $Kind = (defined $Back && $Back eq $Bytes) || (length $Text > 1 && $Decoded{$Text} == 1) ? 0 : 3;
    $Mapped{$Text} = 1 if $Kind == 0;
    push @Lines, [$Text, $Bytes, $Kind];
  }
  for my $Code (0 .. 0x10FFFF) {
    next if $Code >= 0xD800 && $Code <= 0xDFFF;
    my $Char = chr($Code);
    next if $Mapped{$Char};
    my $Bytes = Encode($Encoding, $Char);
    next unless defined $Bytes;
    my $Back = Decode($Encoding, $Bytes);
    push @Lines, [$Char, $Bytes, 1] unless defined $Back && $Back eq $Char;
  }
  @Lines = sort { $a->[0] cmp $b->[0] or $a->[1] cmp $b->[1] } @Lines;

  my @State0 = map { $Lead{$_} ? () : ($_) } 0 .. 255;
  my $States = join(', ', (map { "$_" } Ranges(@State0)), (map { "$_:1" } Ranges(sort { $a <=> $b } keys %Lead)));
  my $File = dirname(__FILE__) . "/apple-$Page.ucm";
  open my $Out, '>', $File or die "$File: $!\n";
  print $Out "# Code page $Page: Apple's mapping table as perl's Encode carries it (\"$Name\").\n",
             "# Made by make_apple_cjk.pl (perl $^V, Encode $Encode::VERSION); do not edit.\n",
             "# |0 round trip, |1 text to bytes only, |3 bytes to text only.\n",
             "<code_set_name>               \"apple-$Page\"\n",
             "<mb_cur_max>                  2\n",
             "<mb_cur_min>                  1\n",
             "<uconv_class>                 \"MBCS\"\n",
             "<subchar>                     \\x3F\n",
             "<icu:charsetFamily>           \"ASCII\"\n",
             "<icu:state>                   $States\n",
             "<icu:state>                   ", join(', ', Ranges(sort { $a <=> $b } keys %Trail)), "\n",
             "CHARMAP\n";
  printf $Out "%s %s |%d\n", Ucs($_->[0]), Hex($_->[1]), $_->[2] for @Lines;
  print $Out "END CHARMAP\n";
  close $Out;
  my %Count;
  $Count{$_->[2]}++ for @Lines;
  printf "%s: %d mappings (|0 %d, |1 %d, |3 %d)\n", $File, scalar @Lines, map { $Count{$_} // 0 } 0, 1, 3;
}
