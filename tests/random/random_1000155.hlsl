cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((id & 7) < 4) { break; }
    d += (int(min(uniforms[2].z, c)) >= int(u) ? typed[u & 63] : array[b & 3]);
    c += ((b & c) >> (uint(max(int(d), int(u))) & 31));
    [branch] if ((((int(v) >= int(v) ? uniforms[3].z : v) ^ (u >> (0u & 31))) & 1) == 0) {
      [branch] if (((u >> (1u & 31)) & 3) != ((u | u) & 3)) {
        v += ((i0 < v ? v : uniforms[3].z) + i0);
        array[array[b & 3] & 3] = array[uint(min(int(b), int(65535u))) & 3];
      } else {
        c ^= (id ^ 3602364325u);
        [branch] if (((a / (c | 1)) & 3) != (uint(int(d) >> (c & 31)) & 3)) { continue; }
        u += uniforms[0].z;
        b = i0;
      }
      [forcecase] switch (array[u & 3] & 7) {
      case 1: {
        array[d & 3] = min((id << (a & 31)), (id & 1541058762u));
        u = ((~i0) | ((u & 3) != (uniforms[2].z & 3) ? i0 : v));
        break;
      }
      case 0: {
        v ^= min(uint(max(int(v), int(v))), uint(int(u) >> (v & 31)));
        b += ((b ^ d) < uint(max(int(b), int(b))) ? (a / (u | 1)) : max(u, v));
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u += ((i0 << (u & 31)) - 1149843710u);
        c += (max(a, d) << (2147483648u & 31));
        v += ((~u) + uniforms[v & 3].w);
        [branch] if (((i0 ^ (int(id) >= int(c) ? b : b)) & 1) == 0) { break; }
      } }
      [branch] if ((uniforms[1].z % (2747344207u | 2)) >= typed[v & 63]) { break; }
    } else {
      c ^= ((id & 7) < 4 ? (a * 647219500u) : (id << (2913795381u & 31)));
      [branch] if (int((b ^ 112846427u)) < int((c | 93449664u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } }
  [branch] if (int(raw.Load((b & 63) * 4)) < int((d * v))) {
    c = ((d >> (d & 31)) - (((d ^ c) & 1) == 0 ? id : a));
    c = ((firstbitlow(b)) >= (((id ^ uniforms[0].z) & 1) == 0 ? b : c) ? (a & a) : (b - id));
    { uint t = c; c = d; d = t; }
  } else {
    { uint t = a; a = d; d = t; }
    b += array[(~c) & 3];
    [branch] if ((firstbitlow(d)) < (c >> (b & 31))) { discard; }
  }
  c = max((reversebits(c)), c);
  [branch] if (source[v % 42].x >= u) {
    u = min((int(v) >= int(v) ? uniforms[1].z : u), 910144094u);
    [branch] if ((id & 7) < 1) {
      [forcecase] switch ((~id) & 7) {
      case 0: {
        d ^= (uint(abs(int((d ^ 3983739177u)))));
        break;
      }
      case 2: {
        v ^= ((((u ^ u) & 1) == 0 ? uniforms[2].z : u) & (countbits(u)));
        break;
      }
      case 6: {
        array[id & 3] = uniforms[(b & 7u) & 3].w;
        break;
      }
      case 4: {
        v ^= v;
        break;
      }
      }
      { uint t = c; c = d; d = t; }
    }
    [branch] if ((uint(max(int(a), int(2734751939u))) & 3) != ((countbits(d)) & 3)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = d; d = b; b = t; }
      } }
    }
    d ^= uint(min(int((a ^ c)), int(16777215u)));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
