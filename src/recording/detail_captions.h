#pragma once

namespace faqja1 {
class TForm1;
}

namespace recording {

// Puts the burn page's figures back to their zero texts: nothing chosen, no ISO file measured.
void resetDetailCaptions(faqja1::TForm1& form);

}  // namespace recording
