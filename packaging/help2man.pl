#!/usr/bin/perl
# Writes a manual page (troff) from a program's own --help text, so the page
# says what the program says. The help text's shape:
#   Uso: PROGRAMA ...              -> SINOPSE
#   (blank)
#   One line: what the program is -> NOME, and the start of DESCRIÇÃO
#   more lines of that paragraph   -> DESCRIÇÃO
#   Heading:                       -> a section of the page
#     entry  explanation           -> an entry (two spaces in; the explanation
#         explanation goes on         after two or more spaces, or on lines
#                                     four or more spaces in)
#   text at the margin             -> a paragraph of the section
# Usage: help2man.pl PROGRAM VERSION OUTPUT [SEE_ALSO...]
use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));

my ($program, $version, $output, @see_also) = @ARGV;
die "usage: help2man.pl PROGRAM VERSION OUTPUT [SEE_ALSO...]\n" unless defined $output;
(my $name = $program) =~ s{.*/}{};

open(my $help, '-|', $program, '--help') or die "cannot run $program: $!\n";
my @lines = <$help>;
close($help) or die "$program --help failed\n";
chomp @lines;

# troff: a backslash stays one, a minus stays a minus, and no line may start
# with a control character.
sub roff {
    my ($text) = @_;
    $text =~ s/\\/\\e/g;
    $text =~ s/-/\\-/g;
    $text =~ s/^([.'])/\\&$1/;
    return $text;
}

my $usage = shift @lines;
$usage =~ s/^Uso:\s*// or die "$name --help does not start with \"Uso:\"\n";
shift @lines while @lines && $lines[0] eq '';
my $summary = $lines[0] // die "$name --help says nothing after the usage line\n";
(my $short = $summary) =~ s/\.$//;

my @page;
push @page, sprintf('.TH %s 1 "" "Varnel %s" "Manual do Varnel"', uc(roff($name)), $version);
push @page, '.SH NOME', roff($name) . ' \\- ' . roff(lcfirst($short));
my ($first, @rest) = split / /, $usage;
push @page, '.SH SINOPSE', '.B ' . roff($first), map({ roff($_) } join(' ', @rest));
push @page, '.SH DESCRIÇÃO';

my $in_entry = 0;
for my $line (@lines) {
    if ($line eq '') {
        push @page, '.PP' unless $page[-1] =~ /^\.(PP|SH)/;
        $in_entry = 0;
    } elsif ($line =~ /^(\S.*):$/) {
        pop @page if $page[-1] eq '.PP';
        push @page, '.SH ' . uc(roff($1));
        $in_entry = 0;
    } elsif ($line =~ /^ {2}(\S.*?)(?: {2,}(\S.*))?$/) {
        push @page, '.TP', '.B ' . roff($1);
        push @page, roff($2) if defined $2;
        $in_entry = 1;
    } elsif ($line =~ /^ {4,}(\S.*)$/ && $in_entry) {
        push @page, roff($1);
    } elsif ($line =~ /^(\S.*)$/) {
        push @page, '.PP' if $in_entry;
        push @page, roff($1);
        $in_entry = 0;
    } else {
        die "$name --help: a line of no known shape: \"$line\"\n";
    }
}
pop @page if $page[-1] eq '.PP';
if (@see_also) {
    my @refs = map {
        my ($other, $section) = /^(.*)\((\d)\)$/;
        defined $section ? ".BR " . roff($other) . " ($section)" : roff($_)
    } @see_also;
    push @page, '.SH VEJA TAMBÉM', join(",\n", @refs);
}

open(my $out, '>', $output) or die "cannot write $output: $!\n";
print $out "$_\n" for @page;
close($out) or die "cannot write $output: $!\n";
