// The game library: every script under Assets/ registers itself when linked in. This file keeps the
// library non-empty while the game has no scripts of its own.
