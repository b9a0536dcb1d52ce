/* Our USB-to-I2C bridge board: its identifiers and pipes. */
#ifndef BRIDGE_BOARD_H
#define BRIDGE_BOARD_H

#define BRIDGE_VENDOR_ID  0x1209u
#define BRIDGE_PRODUCT_ID 0x4C51u

#define BRIDGE_PIPE_CONTROL_OUT 0x01u /* bridge commands */
#define BRIDGE_PIPE_CONTROL_IN  0x81u /* their answers */
#define BRIDGE_PIPE_I2C_OUT     0x02u /* I2C frames to the chip */
#define BRIDGE_PIPE_I2C_IN      0x82u /* the chip's replies */

#endif /* BRIDGE_BOARD_H */
