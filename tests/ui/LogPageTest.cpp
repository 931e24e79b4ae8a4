// Filled by the page's own tests.
