#include "listing/listing_format.h"

#include "services/numbers.h"

namespace quarveld {

Text listing_file_name(Whole number) {
  Text digits = trim_left(number_text(number).view());
  if (digits.length() == 1) return Text("DIR00") + digits;
  if (digits.length() == 2) return Text("DIR0") + digits;
  return Text("DIR") + digits;
}

}  // namespace quarveld
