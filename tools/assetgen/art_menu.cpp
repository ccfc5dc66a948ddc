#include "assets.h"
namespace art {
bool MakeMenu(Typesetter&, const std::string&, std::vector<Swatch>&) {
    return true;
}
} // namespace art
