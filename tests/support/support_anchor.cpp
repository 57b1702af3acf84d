// Keeps the support library non-empty before any fixture exists.
namespace sw_test_support {
int Anchor() { return 0; }
}
