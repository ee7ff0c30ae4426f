#pragma once

namespace korvan {

// The store-review prompt: not available in this build.
class RatingDialog {
public:
    static bool available() { return false; }
    static void OfferQuickReview() {}
    static void WriteReview() {}
};

} // namespace korvan
