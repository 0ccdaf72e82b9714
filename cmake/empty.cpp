// Intentionally empty: lets a library without sources yet configure and link.
