cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint old; InterlockedXor(slots[id], b, old); b ^= old; }
  [branch] if (uint(min(int(b), int(a))) < uniforms[a & 3].w) {
    { precise uint t = b; b += t; }
    u = uniforms[2].z;
  }
  [forcecase] switch (min(id, id) & 7) {
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((u < i0 ? v : uniforms[1].z) >= (v - v)) { break; }
      [forcecase] switch (min(v, 58692407u) & 7) {
      case 6: {
        [branch] if (uint(int(id) >> (c & 31)) < d) { break; }
        break;
      }
      default:
      case 4: {
        { precise uint t = uint(int(2.5e9)); d ^= t; }
        break;
      }
      case 3:
      case 7: {
        [branch] if (int((id & v)) >= int(i0)) { { uint t = b; b = c; c = t; } break; }
        c = (~(-a));
        break;
      }
      case 0: {
        [branch] if ((id & 7) < 6) { array[(b ^ a) & 3] = c; break; }
        a = (uint(max(int(a), int(3u))) << (3630261592u & 31));
        break;
      }
      }
    } }
    break;
  }
  case 7: {
    v += max(v, uniforms[u & 3].w);
    [branch] if (max(id, 1656301621u) < id) {
      { precise uint t = array[(countbits(v)) & 3]; c ^= t; }
      array[(b >> (id & 31)) & 3] = min((firstbithigh(u)), (id << (4077603634u & 31)));
      d += (reversebits((u >> (3249321864u & 31))));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= b;
        { uint old; InterlockedMax(slots[id], (a / (c | 1)), old); d ^= old; }
      } }
    } else {
      v = uniforms[uniforms[u & 3].w & 3].w;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c = (d << ((d / (d | 1)) & 31));
        c ^= (int((countbits(c))) < int((c - id)) ? (d >> (2264050508u & 31)) : uniforms[3].z);
      } }
      [branch] if (((c / (d | 1)) & 3) != (d & 3)) {
        { precise uint t = uint(min(int((countbits(b))), int(31u))); c ^= t; }
        array[(reversebits(u)) & 3] = b;
        { precise uint t = ((b << (3531306986u & 31)) - (a + 2348902227u)); d ^= t; }
      } else {
        b += id;
        c = (uniforms[b & 3].w >> (3656814425u & 31));
      }
      b += v;
    }
    break;
  }
  default: {
    c ^= id;
    break;
  }
  case 4: {
    a ^= (a | 4122421674u);
    break;
  }
  }
  [forcecase] switch ((b ^ 2u) & 7) {
  case 6:
  case 4: {
    u += (uniforms[2].z << (min(uniforms[1].z, u) & 31));
    break;
  }
  default: {
    [forcecase] switch (uint(min(int(uniforms[0].z), int(uniforms[3].z))) & 7) {
    case 4:
    case 3: {
      d = ((v - 1603915577u) >> (65535u & 31));
      [forcecase] switch ((reversebits(v)) & 7) {
      case 2: {
        array[(b - 64u) & 3] = (int((d + b)) < int(d) ? (b | 2838338789u) : (a % (4294967280u | 2)));
        break;
      }
      case 0: {
        u += (uniforms[2].z << ((u * u) & 31));
        d += u;
        break;
      }
      }
      break;
    }
    case 0: {
      [branch] if ((((((d ^ a) & 1) == 0 ? id : d) ^ (a ^ u)) & 1) == 0) {
        a ^= min(uint(max(int(a), int(id))), 1633481893u);
        a ^= (int((c & b)) >= int((c << (id & 31))) ? max(b, 2659480127u) : a);
      }
      { precise uint t = d; a ^= t; }
      break;
    }
    }
    u = (reversebits(uniforms[v & 3].w));
    break;
  }
  }
  [branch] if (u >= uint(max(int(u), int(uniforms[1].z)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
