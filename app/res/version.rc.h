// The product's version resource, shared by every program of the installation.
#define LMR_VERSION_BINARY 1, 1, 0, 10
#define LMR_VERSION_TEXT "1.1.0.10"
#define LMR_PRODUCT_NAME "Velmora Lumenar Backup"
#define LMR_COMPANY_NAME "Velmora"
