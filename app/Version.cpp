// Keeps the game library non-empty while the subsystems arrive.
namespace wriggle { const char* BuildName() { return "wriggle"; } }
