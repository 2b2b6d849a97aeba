// The most bytes the page file may have: its budget, which the page's build
// warns of and bench/web_page.mjs judges.
export const PageSizeBudget = 56 * 1024;
