// Reading depth maps: 8- and 16-bit grey PNG, colour PNG, JPEG and BMP by
// their luminance, and the 16-bit height export, whose mapping chunks give
// back the heights it was made from. The photograph's own brightness can
// serve as a map too. The pictures are checked as the photograph readers
// check them; a map that fails leaves everything as it was.
#pragma once

#include <string>
#include <vector>

#include "solver/DepthMap.h"

class CGrid;

// Reads the map in `file` into `map` (its samples, the export's heights if
// any, and the file's absolute path; the mapping is left as it is). False,
// with the reason in `why`, for a file that cannot be read or decoded; `map`
// is then unchanged.
bool ReadDepthMapFile(const std::string& file, CDepthMap& map, std::string& why);

// A picture's luminance as the map's samples: `rows` bottom-up, packed RGB
// rows of `rowBytes` bytes. The map becomes one taken from the photograph.
void DepthMapFromPicture(const unsigned char* rows, int width, int height, size_t rowBytes,
                         CDepthMap& map);

// The photograph's luminance as the map's samples (the photograph covers
// the grid's rectangle). False, with the reason, when there is none.
bool DepthMapFromPhotograph(const CGrid& grid, CDepthMap& map, std::string& why);

// The map's samples as a picture for display: RGB rows bottom-up, white
// for the highest height and black for the lowest.
void DepthMapPicture(const CDepthMap& map, std::vector<unsigned char>& rgb);
