// Keeps the in-memory backend library buildable until its sources arrive.
