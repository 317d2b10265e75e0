// Compiled by the layer check (check-layers.sh) in targets that link one
// library each: PROBE_HEADER names a header of that library (it must
// compile) or of a library above it (it must not: the file is not found).
#include PROBE_HEADER

int rubricoraLayerProbe() { return 0; }
