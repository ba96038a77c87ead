// The text-line ("tipo 2") layout printers of the print form: every page carries the
// layout's picture and its header lines, then one body line per printed document row;
// the last page adds blank lines up to the body's height and the tail lines. Each line
// comes from a template in which "[nnn" stands for a field, filled by AccodaCampo to the
// field's width, and is cut to the layout's line width. One call is one print job, as
// for the graphic printers (stampa_grafica.h).
#pragma once

namespace sellora {

// A document of the counter or of the other sale kinds (article master, weight sums, "*"
// rows dropped in the kinds "fv", "fa", "nc", "bv", "br" and "bb").
void stampamodulo_TIPO2();

// A component document: component master, no weight, "*" rows always printed.
void stampamodulo_tipo2_compo();

}  // namespace sellora
