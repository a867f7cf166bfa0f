cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += ((d + c) - uint(min(int(c), int(2937774689u))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    c += array[(((id ^ id) & 1) == 0 ? a : c) & 3];
    [branch] if (((c % (i0 | 2)) & 3) != ((c | 65u) & 3)) {
      a ^= d;
      d ^= (firstbithigh(c));
      [branch] if ((int(v) < int(v) ? i0 : uniforms[1].z) < min(v, 255u)) {
        [branch] if ((id & 7) < 4) { { uint t = c; c = b; b = t; } discard; }
        b += (d & (firstbitlow(d)));
        [branch] if (int(i0) < int(uint(int(i0) >> (uniforms[0].z & 31)))) { continue; }
        v = uint(min(int((v + u)), int(754347767u)));
      } else {
        array[(c >> (id & 31)) & 3] = (uint(abs(int((b | 3886173026u)))));
        b += max(id, 1370653168u);
        array[array[a & 3] & 3] = ((d | 3819883169u) + array[id & 3]);
        b ^= ((a - d) ^ (b & 4220856373u));
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c ^= (max(d, 4294967280u) | (u / (a | 1)));
        { precise uint t = uint((double(int(i0)) + 0.75)); a += t; }
        [branch] if ((id & 7) < 1) { { precise uint t = (array[u & 3] | uint(int(65536.0))); a ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { uint t = c; c = d; d = t; }
    [branch] if ((id & 7) < 5) { continue; }
  } }
  [branch] if ((array[id & 3] & 3) != (uint(max(int(a), int(871735765u))) & 3)) {
    [branch] if (int(v) >= int(raw.Load((v & 63) * 4))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[array[b & 3] & 3] = ((a / (a | 1)) >> (max(v, d) & 31));
  }
  b += c;
  [forcecase] switch ((a ^ b) & 7) {
  case 2: {
    [branch] if (id >= uint(max(int(b), int(5u)))) {
      { uint t = c; c = b; b = t; }
      a ^= ((id / (uniforms[3].z | 1)) % (255u | 2));
      { precise uint t = (d | 1985527193u); b = t; }
    } else {
      array[(b / (c | 1)) & 3] = a;
      array[max(b, 65535u) & 3] = uniforms[3].z;
      { precise uint t = ((b * 1757683873u) % ((d ^ 2294938499u) | 2)); a = t; }
      u ^= (uint(abs(int((int(u) >= int(uniforms[2].z) ? uniforms[1].z : v)))));
    }
    break;
  }
  case 3: {
    [branch] if (((id | uniforms[3].z) & 3) != ((c ^ c) & 3)) {
      [forcecase] switch (b & 7) {
      case 0: {
        array[(d / (d | 1)) & 3] = ((~a) % (3201706754u | 2));
        [branch] if (int(max(d, id)) >= int(a)) { b ^= (d | (a / (v | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3:
      case 1: {
        { uint t = c; c = d; d = t; }
        v = u;
        break;
      }
      }
      v ^= (countbits(uint(min(int(u), int(3591833429u)))));
      array[a & 3] = ((uniforms[0].z * 2078260300u) << (2445670087u & 31));
      b ^= (reversebits(array[b & 3]));
    } else {
      [branch] if (source[b % 42].w < uint(max(int(a), int(1091968060u)))) {
        b += (min(d, 2609661178u) % ((uniforms[0].z << (id & 31)) | 2));
      }
      [branch] if ((u % (uniforms[2].z | 2)) >= (uniforms[1].z >> (2128581000u & 31))) {
        u = (firstbitlow(uint(max(int(uniforms[3].z), int(1149461432u)))));
      }
      [branch] if (((u * a) & 3) != (uint(int(v) >> (d & 31)) & 3)) {
        b = ((firstbitlow(a)) | 1019653504u);
        { precise uint t = ((d << (b & 31)) - 602092031u); c ^= t; }
      } else {
        d ^= max(d, (firstbithigh(a)));
      }
    }
    break;
  }
  case 4: {
    d += uniforms[id & 3].w;
    break;
  }
  case 0: {
    [branch] if ((a | v) >= (c / (a | 1))) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        v ^= ((((v ^ v) & 1) == 0 ? i0 : u) / (4057712159u | 1));
      } }
      [forcecase] switch ((firstbithigh(u)) & 7) {
      case 6: {
        { precise uint t = uint(int((u - id)) >> (31u & 31)); d ^= t; }
        { precise uint t = ((firstbitlow(c)) >= uint(min(int(c), int(16777215u))) ? (b << (id & 31)) : (int(d) < int(b) ? d : u)); c ^= t; }
        break;
      }
      case 7: {
        { precise uint t = ((b & 979534694u) - uniforms[3].z); a ^= t; }
        b += uniforms[((a & 3) != (b & 3) ? b : a) & 3].w;
        break;
      }
      case 5: {
        c = raw.Load(((d * 65u) & 63) * 4);
        a = id;
        break;
      }
      default:
      case 2: {
        c = b;
        [branch] if (v >= uniforms[0].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      a ^= ((~a) | (firstbithigh(id)));
    }
    break;
  }
  case 7: {
    v ^= ((-uniforms[0].z) - 2274964455u);
    [branch] if (((u & 2270086654u) & 3) != (uint(min(int(b), int(id))) & 3)) {
      [branch] if (((v ^ v) & 1) == 0) {
        d = ((b + 2770948386u) << (16777215u & 31));
        array[(d ^ 2147483647u) & 3] = (array[uniforms[2].z & 3] - raw.Load((a & 63) * 4));
        v ^= (firstbithigh((uint(abs(int(v))))));
      } else {
        [branch] if (((c ^ (-id)) & 1) == 0) { b += ((firstbithigh(id)) << (max(d, a) & 31)); discard; }
        { precise uint t = ((d ^ b) * 2725708171u); c += t; }
        d = (source[a % 42].w / (((v & 3) != (v & 3) ? a : a) | 1));
      }
      [branch] if (uniforms[v & 3].w < uint(min(int(uniforms[3].z), int(uniforms[1].z)))) {
        { precise uint t = (uint(float(double(a))) >> (65535u & 31)); a += t; }
        array[(b ^ id) & 3] = uniforms[d & 3].w;
        { precise uint t = v; b += t; }
      } else {
        { precise uint t = b; a += t; }
        b = ((firstbitlow(d)) * b);
        v += ((v << (uniforms[2].z & 31)) << (32u & 31));
        { precise uint t = uniforms[(u * 3864690440u) & 3].w; a ^= t; }
      }
    } else {
      [branch] if (int((c & u)) >= int(v)) {
        d += uint(max(int(c), int(3692538007u)));
        { uint t = b; b = c; c = t; }
      } else {
        { precise uint t = (uint(max(float(a), float(int(b)))) / ((a & 64u) | 1)); c = t; }
        c += c;
        [branch] if (int((id * b)) >= int(((a & 3) != (c & 3) ? c : a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        u += (((-u) & 3) != ((int(uniforms[2].z) >= int(v) ? i0 : v) & 3) ? (u << (3u & 31)) : (-v));
        { precise uint t = (u | uint(max(int(b), int(a)))); b ^= t; }
        [branch] if (int(max(b, d)) < int((c << (65u & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { uint t = b; b = d; d = t; }
    }
    break;
  }
  }
  [branch] if ((c % (a | 2)) < (int(d) < int(v) ? b : a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
