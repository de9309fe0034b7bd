#!/usr/bin/perl
# The baseline a user would reach for: the 764 rows applied in dictionary
# order as case-insensitive substitutions, with Perl's regular expressions.
# Usage: perl_baseline.pl ROWS TEXT
#   ROWS: one row a line, phrase TAB code; TEXT: the script, one byte a
#   character.  Prints the seconds each pass took; decompresses what it
#   compressed.
use strict;
use warnings;
use Time::HiRes qw(time);

my ($rows_file, $text_file) = @ARGV;
die "usage: $0 ROWS TEXT\n" unless defined $text_file;
open my $rows_in, '<:raw', $rows_file or die "$rows_file: $!\n";
my @rows;
while (my $line = <$rows_in>) {
    $line =~ s/\n\z//;
    push @rows, [split /\t/, $line, 2];
}
open my $text_in, '<:raw', $text_file or die "$text_file: $!\n";
my $text = do { local $/; <$text_in> };

my $start = time;
for my $row (@rows) {
    my ($phrase, $code) = @$row;
    $text =~ s/\Q$phrase\E/$code/gi;
}
my $compressed = time;
for my $row (@rows) {
    my ($phrase, $code) = @$row;
    $text =~ s/\Q$code\E/$phrase/gi;
}
my $done = time;
printf "compress %.6f\ndecompress %.6f\n", $compressed - $start, $done - $compressed;
