# Writes the outer rings and the holes of Natural Earth's 1:50m country polygons as two
# GeoJSON files (one Polygon feature per ring).
args <- commandArgs(trailingOnly = TRUE)
suppressMessages(library(sp))
countries <- rnaturalearthdata::countries50
ring_json <- function(coords) {
  pairs <- sprintf("[%.6f,%.6f]", coords[, 1], coords[, 2])
  sprintf('{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[%s]]}}',
          paste(pairs, collapse = ","))
}
shells <- character(0)
holes <- character(0)
for (p in countries@polygons) {
  for (ring in p@Polygons) {
    if (ring@hole) holes <- c(holes, ring_json(ring@coords))
    else shells <- c(shells, ring_json(ring@coords))
  }
}
write_collection <- function(features, path) {
  writeLines(c('{"type":"FeatureCollection","features":[', paste(features, collapse = ",\n"), "]}"),
             path)
}
write_collection(shells, args[1])
write_collection(holes, args[2])
