cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((id << (u & 31)) & 7) {
  case 3: {
    b ^= ((d - 3u) * 4294967280u);
    [branch] if ((a & 3) != ((b & 4294967295u) & 3)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u = ((v >> (v & 31)) + (u << (uniforms[1].z & 31)));
        b += max(array[b & 3], 1147981746u);
      } }
      c += uint(min(int((a << (2482026163u & 31))), int((a - id))));
      [branch] if (int((id & c)) >= int(min(d, 2101272897u))) {
        a ^= max((v ^ d), (firstbithigh(c)));
        { precise uint t = max(uniforms[c & 3].w, a); a += t; }
        a ^= uint(max(int(b), int(16777215u)));
        { precise uint t = (c / (uint(min(int(b), int(d))) | 1)); c ^= t; }
      } else {
        d += id;
        { precise uint t = ((uniforms[1].z % (d | 2)) >> (array[c & 3] & 31)); c += t; }
        { uint t = a; a = b; b = t; }
      }
    } else {
      { precise uint t = ((d < b ? id : d) << ((d * b) & 31)); d ^= t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u = (uint(abs(int((u % (2147483647u | 2))))));
        [branch] if (int((b << (5u & 31))) >= int((d | d))) { break; }
      } }
      [branch] if (((id ^ (b << (v & 31))) & 1) == 0) {
        { precise uint t = ((float(int(d)) <= (float(d & 0xFFFF) * 0.25) ? a : 2221325309u) << (min(uniforms[0].z, b) & 31)); a ^= t; }
        b ^= (((int(a) >= int(id) ? u : a) & 3) != ((b << (uniforms[1].z & 31)) & 3) ? array[d & 3] : (d | c));
        a += id;
        d += (uint(min(int(a), int(16777215u))) << (31u & 31));
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += (uint(min(int(a), int(1388424470u))) << ((d >= id ? c : d) & 31));
        [branch] if ((b ^ c) >= (d - c)) { b ^= array[(-id) & 3]; continue; }
        array[(d + id) & 3] = (~c);
      } }
    }
    break;
  }
  default:
  case 2: {
    u += uint(max(int(uniforms[1].z), int(780473459u)));
    { precise uint t = d; b += t; }
    break;
  }
  case 1: {
    a ^= (firstbithigh(uint(int(id) >> (2771259760u & 31))));
    break;
  }
  }
  d = d;
  a += uint(max(int(id), int((a - c))));
  { precise uint t = (((b & 3) != (id & 3) ? id : b) * 0u); a = t; }
  [forcecase] switch ((reversebits(c)) & 7) {
  default: {
    c ^= ((uniforms[1].z + 1492964834u) / ((c & d) | 1));
    b ^= c;
    break;
  }
  case 0:
  case 5: {
    [forcecase] switch ((c % (b | 2)) & 7) {
    case 1: {
      { uint old; InterlockedExchange(slots[id], c, old); d ^= old; }
      break;
    }
    case 4: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((id * b) < (-id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (d % (32u | 2)); d ^= t; }
      } }
      [forcecase] switch (v & 7) {
      case 5: {
        array[uniforms[b & 3].w & 3] = ((b & 111966816u) < (d | 641u) ? uniforms[b & 3].w : (id * b));
        break;
      }
      case 2: {
        a += ((d * d) << (1954524652u & 31));
        break;
      }
      case 6: {
        { uint t = b; b = d; d = t; }
        a ^= b;
        break;
      }
      case 1: {
        d = (array[id & 3] >> ((~b) & 31));
        [branch] if (uniforms[uniforms[3].z & 3].w < uint(max(int(uniforms[1].z), int(v)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        [branch] if (uint(min(int(u), int(uniforms[0].z))) >= u) { u = u; discard; }
        u += uint(max(int((uniforms[1].z ^ u)), int(3282401224u)));
        break;
      }
      }
      break;
    }
    case 5: {
      [branch] if (int((id >> (7u & 31))) < int((a | b))) { array[((id & 7) < 6 ? id : b) & 3] = array[id & 3]; discard; }
      [branch] if (int((a + 875789969u)) >= int((uniforms[1].z & 2665657711u))) { { precise uint t = (countbits((int(c) < int(id) ? b : id))); b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    c ^= v;
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
